#include "core/components/content/path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "content_test_support.h"
#include "core/components/content/shape.h"

namespace quorble::core {
namespace {

using testing_support::FixedContext;
using testing_support::kLayer;

PathSegment M(float x, float y) { return PathSegment::move_to({x, y}); }
PathSegment L(float x, float y) { return PathSegment::line_to({x, y}); }

TEST(PathContentJson, ReadsOverTheDefaultsAndIgnoresShapeKeys) {
  const PathContent d;
  EXPECT_EQ(d.stroke_width.base(), 2.0f);
  EXPECT_EQ(PathContent::deserialize(nlohmann::json::parse("[]")).value(), d);

  PathContent expected;
  expected.closed = Property<bool>(true);
  EXPECT_EQ(PathContent::deserialize(nlohmann::json::parse(R"({"closed": true})")).value(), expected);

  // A stored shape content: paths and paint are taken, the shape keys are not fields here.
  ShapeContent shape;
  shape.width = Property<float>(7.0f);
  shape.stroke_width = Property<float>(9.0f);
  auto r = PathContent::deserialize(shape.serialize().value());
  ASSERT_TRUE(r) << r.error().message;
  PathContent from_shape_keys;
  from_shape_keys.stroke_width = Property<float>(9.0f);
  EXPECT_EQ(*r, from_shape_keys);

  auto wrong = PathContent::deserialize(nlohmann::json::parse("5"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message, "invalid type: integer `5`, expected struct PathContent");
}

TEST(PathContentMaterialize, MovesOnlyStaticParsableText) {
  PathContent c;
  c.path_data = Property<std::string>("M0 0 L10 10");
  ASSERT_TRUE(c.materialize_static_path_data());
  ASSERT_EQ(c.paths.base().items.size(), 1u);
  EXPECT_EQ(c.paths.base().items[0].name, "Path 1");
  EXPECT_EQ(c.paths.base().items[0].path.segments, (std::vector{M(0, 0), L(10, 10)}));
  EXPECT_EQ(c.path_data.base(), "");
  EXPECT_FALSE(c.materialize_static_path_data());

  PathContent keyed;
  keyed.path_data = Property<std::string>("M0 0 L10 10");
  keyed.path_data.add_keyframe("M1 1 L2 2", 1.0);
  PathContent occupied;
  occupied.path_data = Property<std::string>("M0 0 L10 10");
  occupied.paths = Property<PathStack>(PathStack{{PathItem{"empty", {}, PathOperation::Add, false}}});
  PathContent unreadable;
  unreadable.path_data = Property<std::string>("hello");
  for (PathContent* p : {&keyed, &occupied, &unreadable}) {
    const PathContent before = *p;
    EXPECT_FALSE(p->materialize_static_path_data());
    EXPECT_EQ(*p, before);
  }
}

TEST(PathRenderShape, PathDataWinsOverTheStackUnlessBlank) {
  FixedContext ctx;
  PathContent c;
  c.paths = Property<PathStack>(PathStack::from_path(Path{{M(1, 1), L(2, 2)}}));
  c.path_data = Property<std::string>("M 0 0 L 10 0 L 10 10 Z");
  c.fill_color.add_keyframe(ColorValue::make_solid({1, 0, 0, 1}), 0.0);
  Shape s = c.resolve_render_shape(ctx, kLayer, 0.5);
  const auto* custom = std::get_if<ShapeType::Custom>(&s.shape_type.kind);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->path.segments.size(), 4u);
  EXPECT_EQ(s.width, 100.0f);
  EXPECT_EQ(s.roundness, 0.0f);
  // Unlike the shape content, the fill colour is evaluated.
  EXPECT_EQ(s.fill_color, (Color{1, 0, 0, 1}));

  c.path_data = Property<std::string>("   ");
  s = c.resolve_render_shape(ctx, kLayer, 0.0);
  EXPECT_EQ(std::get<ShapeType::Custom>(s.shape_type.kind).path, c.paths.base().items[0].path);

  c.path_data = Property<std::string>("hello");
  s = c.resolve_render_shape(ctx, kLayer, 0.0);
  EXPECT_TRUE(std::get<ShapeType::Custom>(s.shape_type.kind).path.segments.empty());
}

TEST(PathRenderShape, KeyframedPathsAnimate) {
  FixedContext ctx;
  const Path a{{M(0, 0), L(10, 0)}};
  const Path b{{M(0, 0), L(0, 25), L(25, 25)}};
  PathContent c;
  c.paths.add_keyframe(PathStack::from_path(a), 0.0);
  c.paths.add_keyframe(PathStack::from_path(b), 1.0);
  EXPECT_EQ(std::get<ShapeType::Custom>(c.resolve_render_shape(ctx, kLayer, 0.0).shape_type.kind).path, a);
  EXPECT_EQ(std::get<ShapeType::Custom>(c.resolve_render_shape(ctx, kLayer, 1.0).shape_type.kind).path, b);
}

struct MetadataCase {
  const char* name;
  std::optional<std::string> canonical;  // nothing: no record
  PropertyValueType type = PropertyValueType::Float;
  std::size_t option_count = 0;
  float default_value = 0.0f;
};

TEST(PathContentMetadata, FollowsTheQueriedFormOfTheName) {
  const std::vector<MetadataCase> cases{
      {"stroke_line_join", "stroke_line_join", PropertyValueType::Enum, 3, 1.0f},
      {"stroke_line_join_x", "stroke_line_join", PropertyValueType::Float, 0, 1.0f},
      {"PathContent.fill_color", "fill_color", PropertyValueType::Float, 0, 0.0f},
      {"paths", "paths", PropertyValueType::Other, 0, 0.0f},
      {"path_data", "path_data", PropertyValueType::String, 0, 0.0f},
      {"closed", "closed", PropertyValueType::Bool, 0, 0.0f},
      {"stroke_over_fill", "stroke_over_fill", PropertyValueType::Bool, 0, 1.0f},
      {"stroke_width", "stroke_width", PropertyValueType::Float, 0, 2.0f},
      {"roundness", std::nullopt},
      {"Path.fill_color", std::nullopt},
  };
  const PathContent c;
  for (const MetadataCase& m : cases) {
    SCOPED_TRACE(m.name);
    auto meta = component_ops<PathContent>().get_property_metadata(c, m.name);
    ASSERT_EQ(meta.has_value(), m.canonical.has_value());
    if (!meta) continue;
    EXPECT_EQ(meta->name, *m.canonical);
    EXPECT_EQ(meta->value_type, m.type);
    EXPECT_EQ(meta->enum_options ? meta->enum_options->size() : 0u, m.option_count);
    EXPECT_EQ(meta->default_value, m.default_value);
  }
}

TEST(PathContentKeyframes, RemoveShiftAndChannelNames) {
  const auto& ops = component_ops<PathContent>();
  PathContent c;
  EXPECT_EQ(ops.get_keyframes(c, "stroke_width"), std::nullopt);
  for (double t : {0.5, 0.9995, 1.0005, 1.002}) c.stroke_width.add_keyframe(static_cast<float>(t), t);
  ops.remove_keyframe(c, "stroke_width", 1.0);
  ASSERT_EQ(c.stroke_width.keyframes().size(), 2u);
  ops.shift_keyframes(c, "stroke_width", -2.0);
  EXPECT_DOUBLE_EQ(c.stroke_width.keyframes()[0].time, -1.5);
  EXPECT_DOUBLE_EQ(c.stroke_width.keyframes()[1].time, 1.002 - 2.0);

  PathContent one;
  one.stroke_width.add_keyframe(7.0f, 1.0);
  ops.remove_keyframe(one, "stroke_width", 1.0);
  EXPECT_EQ(one.stroke_width.base(), 7.0f);
  EXPECT_FALSE(one.stroke_width.has_keyframes());

  c.fill_color.add_keyframe(ColorValue::make_solid({1, 0, 0, 1}), 0.0);
  EXPECT_TRUE(ops.has_keyframes(c, "fill_color.r"));
  EXPECT_FALSE(ops.has_keyframes(c, "roundness"));
  EXPECT_EQ(ops.get_keyframes(c, "roundness"), std::nullopt);
}

TEST(PathContentEvaluated, BakesFrameSnappedValuesAndKeepsGeometryKeyframes) {
  FixedContext ctx;
  PathContent c;
  c.stroke_width.add_keyframe(0.0f, 0.0);
  c.stroke_width.add_keyframe(10.0f, 1.0);
  c.paths.add_keyframe(PathStack::from_path(Path{{M(0, 0)}}), 0.0);
  c.paths.add_keyframe(PathStack::from_path(Path{{M(1, 1)}}), 1.0);
  c.path_data.add_keyframe("M 0 0", 0.0);
  c.stroke_line_cap.add_keyframe(StrokeLineCap::Butt, 0.0);
  c.apply_cached_values(kLayer, ctx, 0.51);
  // 0.51 s snaps to frame 15 of 30: 0.5 s.
  EXPECT_EQ(c.stroke_width.base(), 5.0f);
  EXPECT_FALSE(c.stroke_width.has_keyframes());
  EXPECT_EQ(c.paths.keyframes().size(), 2u);
  EXPECT_EQ(c.path_data.keyframes().size(), 1u);
  EXPECT_EQ(c.stroke_line_cap.keyframes().size(), 1u);
  // Paths are switched at 0.51 s exactly, past the midpoint.
  EXPECT_EQ(c.paths.base().items[0].path.segments, (std::vector{M(1, 1)}));
}

// The change hash as raw bytes, written out for the default path content
// with a radial fill gradient and the text "abcd": the layer-image cache
// keys depend on this exact stream.
TEST(PathContentEvaluated, HashFeedsTheStatedBytes) {
  FixedContext ctx;
  PathContent c;
  c.fill_gradient_type = Property<GradientType>(GradientType::Radial);
  c.path_data = Property<std::string>("abcd");

  Hasher expected;
  auto bytes = [&](std::initializer_list<std::uint8_t> b) {
    for (std::uint8_t v : b) expected.write_u8(v);
  };
  auto f32 = [&](float v) { expected.write_f32(v); };
  auto color = [&](float r, float g, float b, float a) { f32(r), f32(g), f32(b), f32(a); };
  bytes({0, 0, 0, 0, 0, 0, 0, 0});            // paths: no items
  bytes({'a', 'b', 'c', 'd', 0xFF});          // path_data
  hash_into(c.fill_color.base(), expected);   // fill_color
  bytes({0});                                 // fill_use_gradient
  bytes({1, 0, 0, 0});                        // fill_gradient_type Radial
  color(1, 1, 1, 1);
  color(0, 0, 0, 1);
  f32(0), f32(0);                             // fill_gradient_center
  f32(0), f32(200), f32(100);                 // angle, length, radius
  hash_into(c.stroke_color.base(), expected);
  bytes({0});
  bytes({0, 0, 0, 0});                        // stroke_gradient_type Linear
  color(0, 0, 0, 1);
  color(0, 0, 0, 1);
  f32(0), f32(0);
  f32(0), f32(200), f32(100);
  f32(2), f32(0), f32(0);                     // stroke width and tapers
  bytes({1, 0, 0, 0, 0, 0, 0, 0});            // stroke_line_cap Round
  bytes({1, 0, 0, 0, 0, 0, 0, 0});            // stroke_line_join Round
  f32(0), f32(1), f32(0);                     // trims and path offset
  f32(0), f32(10), f32(0);                    // dashes
  bytes({0});                                 // closed
  bytes({1});                                 // stroke_over_fill

  Hasher actual;
  c.compute_evaluated_hash_with_ctx(ctx, kLayer, actual, 0.0);
  EXPECT_EQ(actual.finish(), expected.finish());
}

TEST(PathContentEvaluated, HashIgnoresItemNamesButNotFlagsOrOperations) {
  FixedContext ctx;
  auto hash = [&](const PathContent& c) {
    Hasher h;
    c.compute_evaluated_hash_with_ctx(ctx, kLayer, h, 0.25);
    return h.finish();
  };
  PathContent c;
  c.paths = Property<PathStack>(PathStack::from_path(Path{{M(0, 0), L(1, 1)}}));
  const auto base = hash(c);
  PathContent renamed = c;
  PathStack s = renamed.paths.base();
  s.items[0].name = "Other";
  renamed.paths.set_base(s);
  EXPECT_EQ(hash(renamed), base);
  s.items[0].enabled = false;
  renamed.paths.set_base(s);
  EXPECT_NE(hash(renamed), base);
  s.items[0].enabled = true;
  s.items[0].operation = PathOperation::Subtract;
  renamed.paths.set_base(s);
  EXPECT_NE(hash(renamed), base);
}

}  // namespace
}  // namespace quorble::core
