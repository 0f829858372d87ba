#include "core/components/content/shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "content_test_support.h"
#include "core/components/content/path.h"

namespace quorble::core {
namespace {

using testing_support::FixedContext;
using testing_support::kLayer;

PathSegment ShapeContentM(float x, float y) { return PathSegment::move_to({x, y}); }
PathSegment ShapeContentL(float x, float y) { return PathSegment::line_to({x, y}); }
PathSegment ShapeContentZ() { return PathSegment::close(); }

std::string shape_content_read_error(const char* text) {
  auto r = ShapeContent::deserialize(nlohmann::json::parse(text));
  return r ? std::string("ok") : r.error().message;
}

TEST(ShapeContentJson, ReadsObjectsAndArraysOverTheDefaults) {
  const ShapeContent d;
  EXPECT_EQ(ShapeContent::deserialize(nlohmann::json::parse("{}")).value(), d);
  EXPECT_EQ(ShapeContent::deserialize(nlohmann::json::parse("[]")).value(), d);

  // Keys are exact: "Width" and "size" are not fields.
  auto r = ShapeContent::deserialize(
      nlohmann::json::parse(R"({"width": 250, "Width": 1, "size": 2, "points": 7.5})"));
  ASSERT_TRUE(r) << r.error().message;
  ShapeContent expected;
  expected.width = Property<float>(250.0f);
  expected.points = Property<float>(7.5f);
  EXPECT_EQ(*r, expected);
}

TEST(ShapeContentJson, RejectsWrongKindsAndOverlongArrays) {
  EXPECT_EQ(shape_content_read_error(R"("shape")"), "invalid type: string \"shape\", expected struct ShapeContent");
  EXPECT_EQ(shape_content_read_error("null"), "invalid type: unit value, expected struct ShapeContent");
  // Elements are read before the length is judged, so give readable ones.
  auto d = ShapeContent().serialize().value();
  nlohmann::json positional = nlohmann::json::array();
  std::apply([&](const auto&... f) { (positional.push_back(d[std::string(f.name)]), ...); },
             ShapeContent::fields());
  positional.push_back(1.0);
  auto r = ShapeContent::deserialize(positional);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "invalid length 40, expected fewer elements in array");
  positional.erase(positional.size() - 1);
  EXPECT_EQ(ShapeContent::deserialize(positional).value(), ShapeContent());
}

TEST(ShapeContentJson, AnimatedFieldsRoundTrip) {
  ShapeContent c;
  c.width.add_keyframe(10.0f, 0.0);
  c.width.add_keyframe(20.0f, 1.0);
  c.roundness.set_expression("time * 2");
  auto written = c.serialize();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->size(), 39u);
  EXPECT_TRUE((*written)["width"].is_object());
  EXPECT_TRUE((*written)["roundness"].is_object());
  EXPECT_EQ((*written)["height"], 100.0);
  EXPECT_EQ(ShapeContent::deserialize(*written).value(), c);
}

TEST(ShapeContentOutline, DefaultIsTheCentredRectangleAndSignsOfSizeDoNotMatter) {
  ShapeContent c;
  const std::vector<PathSegment> rect{ShapeContentM(-50, -50), ShapeContentL(50, -50), ShapeContentL(50, 50), ShapeContentL(-50, 50), ShapeContentZ()};
  PathStack outline = c.effective_path_stack(3.0);
  ASSERT_EQ(outline.items.size(), 1u);
  EXPECT_EQ(outline.items[0].name, "Path 1");
  EXPECT_EQ(outline.items[0].path.segments, rect);
  c.width = Property<float>(-100.0f);
  EXPECT_EQ(c.effective_path_stack(0.0).items[0].path.segments, rect);
}

void expect_near(const PathSegment& s, Vec2 p) {
  ASSERT_TRUE(s.end_point());
  EXPECT_NEAR(s.end_point()->x, p.x, 1e-3);
  EXPECT_NEAR(s.end_point()->y, p.y, 1e-3);
}

TEST(ShapeContentOutline, PolygonsAndStarsUseTheCountInTheShapeType) {
  const ShapeContent tri = ShapeContent::new_polygon(3);
  EXPECT_EQ(tri.points.base(), 3.0f);
  const Path p = tri.effective_path_stack(0.0).items[0].path;
  ASSERT_EQ(p.segments.size(), 4u);
  expect_near(p.segments[0], {0, 50});
  expect_near(p.segments[1], {50, -50});
  expect_near(p.segments[2], {-50, -50});

  ShapeContent star = ShapeContent::new_star(5, 0.4f);
  EXPECT_EQ(star.inner_radius.base(), 0.4f);
  const Path s = star.effective_path_stack(0.0).items[0].path;
  expect_near(s.segments[0], {0, -20});
  // The f32 point count feeds the flat shape; the outline keeps the variant's 5.
  star.points = Property<float>(7.9f);
  const Shape base = star.base_shape();
  const auto* flat = std::get_if<ShapeType::Star>(&base.shape_type.kind);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->points, 7u);
  EXPECT_EQ(star.effective_path_stack(0.0).items[0].path, s);
}

TEST(ShapeContentOutline, OnlyDrawableCustomPathsReplaceTheShapeType) {
  Path tri{{ShapeContentM(0, 0), ShapeContentL(10, 0), ShapeContentL(0, 10), ShapeContentZ()}};
  ShapeContent c;
  PathStack disabled = PathStack::from_path(tri);
  disabled.items[0].enabled = false;
  c.paths = Property<PathStack>(disabled);
  EXPECT_EQ(c.effective_path_stack(0.0).items[0].path, Path::rectangle(100, 100));

  PathStack both = disabled;
  both.items.push_back(PathItem{"Path 2", tri, PathOperation::Add, true});
  c.paths = Property<PathStack>(both);
  EXPECT_EQ(c.effective_path_stack(0.0), both);
}

TEST(ShapeContentLegacy, FlatShapesSurviveTheRoundTrip) {
  Shape star;
  star.shape_type = ShapeType{ShapeType::Star{9, 0.25f}};
  star.fill_color = {0.1f, 0.2f, 0.3f, 1.0f};
  star.width = 40.0f;
  star.stroke_width = 3.0f;
  star.stroke_line_cap = StrokeLineCap::Butt;
  star.stroke_over_fill = true;
  EXPECT_EQ(ShapeContent::from_legacy(star).base_shape().shape_type, star.shape_type);

  Shape custom;
  custom.shape_type = ShapeType{ShapeType::Custom{Path{{ShapeContentM(0, 0), ShapeContentL(5, 5)}}}};
  const ShapeContent c = ShapeContent::from_legacy(custom);
  ASSERT_EQ(c.paths.base().items.size(), 1u);
  EXPECT_EQ(c.paths.base().items[0].path.segments.size(), 2u);
  EXPECT_EQ(c.base_shape().shape_type, custom.shape_type);
}

TEST(ShapeToPath, RoundedRectangleAndCopiedAnimation) {
  ShapeContent shape;
  shape.roundness = Property<float>(80.0f);
  shape.stroke_width.add_keyframe(1.0f, 0.0);
  shape.stroke_width.add_keyframe(4.0f, 1.0);
  shape.width.add_keyframe(50.0f, 1.0);
  const PathContent path = PathContent::from_shape(shape);
  ASSERT_EQ(path.paths.base().items.size(), 1u);
  const Path& outline = path.paths.base().items[0].path;
  // Roundness beyond half the side is a full half-side radius.
  EXPECT_EQ(outline.segments.size(), 10u);
  EXPECT_EQ(outline, Path::rounded_rectangle(100.0f, 100.0f, 50.0f));
  EXPECT_TRUE(path.closed.base());
  EXPECT_EQ(path.stroke_width, shape.stroke_width);

  // The default rectangle converts to the plain five segments and keeps its
  // own stroke width of 0.
  const PathContent plain = PathContent::from_shape(ShapeContent());
  EXPECT_EQ(plain.paths.base().items[0].path.segments.size(), 5u);
  EXPECT_EQ(plain.stroke_width.base(), 0.0f);

  ShapeContent open;
  open.paths = Property<PathStack>(PathStack::from_path(Path{{ShapeContentM(0, 0), ShapeContentL(5, 5)}}));
  const PathContent converted = PathContent::from_shape(open);
  EXPECT_FALSE(converted.closed.base());
  EXPECT_EQ(converted.paths.base(), open.paths.base());
}

TEST(ShapeRenderShape, EvaluatesSizeAndStrokeButKeepsTheBaseTypeAndFill) {
  FixedContext ctx;
  ShapeContent c = ShapeContent::new_star(5, 0.5f);
  c.points.add_keyframe(6.7f, 0.0);
  c.shape_type.add_keyframe(ShapeType{ShapeType::Circle{}}, 1.0);
  c.stroke_width.add_keyframe(0.0f, 0.0);
  c.stroke_width.add_keyframe(10.0f, 1.0);
  c.fill_color.add_keyframe(ColorValue::make_solid({1, 0, 0, 1}), 0.0);
  const Shape s = c.resolve_render_shape(ctx, kLayer, 2.0);
  const auto* star = std::get_if<ShapeType::Star>(&s.shape_type.kind);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->points, 6u);
  EXPECT_EQ(s.stroke_width, 10.0f);
  EXPECT_EQ(s.fill_color, (Color{1, 1, 1, 1}));

  // An expression on width answers through the evaluation system.
  c.width.set_expression("42");
  EXPECT_EQ(c.resolve_render_shape(ctx, kLayer, 0.0).width, 42.0f);
  EXPECT_EQ(c.base_shape().width, 100.0f);
}

TEST(ShapeRenderShape, KeyframedCustomPathsAnimate) {
  FixedContext ctx;
  const Path tri{{ShapeContentM(0, 0), ShapeContentL(10, 0), ShapeContentL(0, 10), ShapeContentZ()}};
  const Path line{{ShapeContentM(0, 0), ShapeContentL(30, 30)}};
  ShapeContent c;
  c.paths.add_keyframe(PathStack::from_path(tri), 0.0);
  c.paths.add_keyframe(PathStack::from_path(line), 1.0);
  const Shape at0 = c.resolve_render_shape(ctx, kLayer, 0.0);
  const Shape at1 = c.resolve_render_shape(ctx, kLayer, 1.0);
  EXPECT_EQ(at0.shape_type, ShapeType{ShapeType::Custom{tri}});
  EXPECT_EQ(at1.shape_type, ShapeType{ShapeType::Custom{line}});
}

}  // namespace
}  // namespace quorble::core
