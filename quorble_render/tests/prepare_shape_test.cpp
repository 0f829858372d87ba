// Shape layer preparation: batches and their order, visibility, gradient
// lines, the geometry cache, and animated custom paths.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "prepare_test_support.h"
#include "render/impls/content_prepare.h"
#include "render/impls/drawn_prepare.h"

namespace quorble::render {
namespace {

using namespace testing_support;
using core::Color;
using core::ColorStyle;
using core::ColorValue;
using core::ShapeContent;
using Draw = std::pair<std::uint32_t, std::uint32_t>;

struct PrepareShapeFixture {
  RenderCache cache;
  CountingTessellator tess;
  FixedHooks hooks;
  Mat4 projection = frame_projection(1920, 1080);

  RenderData run(const ShapeContent& c, double time = 0.0) {
    auto data = prepare_shape(c, make_context(cache, tess, hooks, time), kLayer, projection);
    EXPECT_TRUE(data.has_value());
    return data ? *data : RenderData{};
  }
};

ShapeContent shape_with(float fill_alpha, float stroke_alpha, float stroke_width,
                        bool stroke_over_fill) {
  ShapeContent c;
  c.fill_color = core::Property<ColorValue>(ColorValue::make_solid({0, 0, 1, fill_alpha}));
  c.stroke_color = core::Property<ColorValue>(ColorValue::make_solid({1, 0, 0, stroke_alpha}));
  c.stroke_width = core::Property<float>(stroke_width);
  c.stroke_over_fill = core::Property<bool>(stroke_over_fill);
  return c;
}

constexpr std::uint32_t kPrepareShapeBlue = 0xFFFF0000u;  // alpha 255, blue 255
constexpr std::uint32_t kPrepareShapeRed = 0xFF0000FFu;

TEST(PrepareShape, BatchesFollowVisibilityAndStrokeOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float fill_alpha, stroke_alpha, stroke_width;
    bool stroke_over_fill;
    std::vector<Draw> draws;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> colours;  // first stop of each instance
  };
  // Fill mesh: 4 vertices, indices 0 1 2 0 2 3. Stroke mesh: 3 vertices, 0 1 2.
  const Case cases[] = {
      {"fill only, stroke width 0", 1, 1, 0, false, {{0, 6}}, {0, 1, 2, 0, 2, 3}, {kPrepareShapeBlue}},
      {"stroke over fill", 1, 1, 2, true, {{0, 6}, {6, 3}}, {0, 1, 2, 0, 2, 3, 4, 5, 6},
       {kPrepareShapeBlue, kPrepareShapeRed}},
      {"stroke under fill", 1, 1, 2, false, {{0, 3}, {3, 6}}, {0, 1, 2, 3, 4, 5, 3, 5, 6},
       {kPrepareShapeRed, kPrepareShapeBlue}},
      {"transparent fill", 0, 1, 2, true, {{0, 3}}, {0, 1, 2}, {kPrepareShapeRed}},
      {"transparent stroke", 1, 0, 2, true, {{0, 6}}, {0, 1, 2, 0, 2, 3}, {kPrepareShapeBlue}},
      {"NaN stroke width", 1, 1, nan, true, {{0, 6}}, {0, 1, 2, 0, 2, 3}, {kPrepareShapeBlue}},
      {"NaN fill alpha", nan, 1, 2, true, {{0, 3}}, {0, 1, 2}, {kPrepareShapeRed}},
      {"nothing visible", 0, 0, 2, true, {}, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PrepareShapeFixture f;
    const RenderData d =
        f.run(shape_with(k.fill_alpha, k.stroke_alpha, k.stroke_width, k.stroke_over_fill));
    EXPECT_EQ(d.draws, k.draws);
    EXPECT_EQ(d.indices, k.indices);
    ASSERT_EQ(d.instances.size(), k.colours.size());
    for (std::size_t i = 0; i < d.instances.size(); ++i) {
      EXPECT_EQ(d.instances[i].packed[0], k.colours[i]);
      // Full opacity here; the layer's opacity applies at compositing.
      EXPECT_EQ(d.instances[i].opacity_word(), 65535u);
      EXPECT_EQ(d.instances[i].model_matrix, f.projection.columns);
    }
    EXPECT_EQ(d.transform, f.hooks.transform);
    EXPECT_FALSE(d.texture_key);
    if (d.vertices.empty()) {
      EXPECT_EQ(d.aabb, (Bounds{0, 0, 0, 0}));
    } else {
      EXPECT_EQ(d.aabb, vertex_bounds(d.vertices));
    }
    // The geometry is looked up even when nothing is drawn.
    EXPECT_EQ(f.tess.calls, 1);
  }
}

TEST(PrepareShape, GradientStartAlphaAloneDecidesVisibility) {
  PrepareShapeFixture f;
  ShapeContent c = shape_with(1, 1, 0, true);
  ColorValue g = ColorValue::make_solid({0, 0, 0, 1});
  g.style = ColorStyle::Linear;
  const core::GradientStop stops[3] = {{1, 0.0f, Color{1, 1, 1, 0}},
                                       {2, 0.5f, Color{1, 1, 1, 1}},
                                       {3, 1.0f, Color{1, 1, 1, 1}}};
  ASSERT_TRUE(g.set_gradient_stops(stops));
  c.fill_color = core::Property<ColorValue>(g);
  EXPECT_TRUE(f.run(c).instances.empty());

  // An opaque start with transparent later stops draws.
  const core::GradientStop opaque_start[2] = {{1, 0.0f, Color{1, 1, 1, 1}},
                                              {2, 1.0f, Color{1, 1, 1, 0}}};
  ASSERT_TRUE(g.set_gradient_stops(opaque_start));
  c.fill_color = core::Property<ColorValue>(g);
  const RenderData d = f.run(c);
  ASSERT_EQ(d.instances.size(), 1u);
  EXPECT_EQ(d.instances[0].paint_type(), InstanceRaw::kPaintLinear);
}

TEST(GradientLine, SpreadsOverTheLayerBounds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    ColorStyle style;
    float angle, length;
    core::Vec2 centre;
    GradientLine expected;
  };
  const Case cases[] = {
      {"linear along x", ColorStyle::Linear, 0, 100, {0, 0}, {-100, 0, 100, 0}},
      {"linear along y", ColorStyle::Linear, 90, 100, {0, 0}, {0, -50, 0, 50}},
      {"radial from its centre", ColorStyle::Radial, 0, 100, {0, 0}, {0, 0, 200, 0}},
      {"solid paints are centred", ColorStyle::Solid, 0, 50, {10, 20}, {-40, 20, 60, 20}},
      {"negative length", ColorStyle::Linear, 30, -50, {3, 4}, {3, 4, 3, 4}},
      {"NaN length", ColorStyle::Radial, 30, nan, {3, 4}, {3, 4, 3, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ColorValue p = ColorValue::make_solid({1, 1, 1, 1});
    p.style = k.style;
    p.gradient_angle = k.angle;
    p.gradient_length = k.length;
    p.gradient_center = k.centre;
    // Neither the radius nor explicit points take part.
    p.gradient_radius = 7.0f;
    p.gradient_points_explicit = true;
    const GradientLine l = gradient_line(p, Bounds{-100, -50, 100, 50});
    EXPECT_NEAR(l.start_x, k.expected.start_x, 1e-4);
    EXPECT_NEAR(l.start_y, k.expected.start_y, 1e-4);
    EXPECT_NEAR(l.end_x, k.expected.end_x, 1e-4);
    EXPECT_NEAR(l.end_y, k.expected.end_y, 1e-4);
  }

  // Bounds of zero width still give a finite line.
  ColorValue p = ColorValue::make_solid({1, 1, 1, 1});
  p.gradient_angle = 0.0f;
  const GradientLine flat = gradient_line(p, Bounds{5, 5, 5, 5});
  EXPECT_TRUE(std::isfinite(flat.start_x) && std::isfinite(flat.end_x));
  EXPECT_LT(std::fabs(flat.end_x - flat.start_x), 1e-5f);
}

TEST(PrepareShape, InstancesCarryTheGradientLineOfTheLayerBounds) {
  PrepareShapeFixture f;
  f.hooks.bounds = {-100, -50, 100, 50};
  ShapeContent c = shape_with(1, 1, 0, true);
  ColorValue g = ColorValue::make_solid({1, 1, 1, 1});
  g.style = ColorStyle::Radial;
  g.gradient_length = 100.0f;
  c.fill_color = core::Property<ColorValue>(g);
  const RenderData d = f.run(c);
  ASSERT_EQ(d.instances.size(), 1u);
  EXPECT_EQ(d.instances[0].gradient_points, (std::array<float, 4>{0, 0, 200, 0}));
  EXPECT_EQ(f.hooks.bounds_calls, 1);
}

TEST(PrepareShape, GeometryIsTessellatedOncePerDistinctShape) {
  PrepareShapeFixture f;
  ShapeContent a = shape_with(1, 1, 2, true);
  ShapeContent b = a;  // a second layer with the same geometry, another paint
  b.fill_color = core::Property<ColorValue>(ColorValue::make_solid({0, 1, 0, 1}));
  const RenderData da = f.run(a);
  const RenderData db = f.run(b);
  EXPECT_EQ(f.tess.calls, 1);
  EXPECT_EQ(da.vertices.size(), db.vertices.size());
  EXPECT_NE(da.instances, db.instances);

  ShapeContent wider = a;
  wider.width = core::Property<float>(300.0f);
  const RenderData dw = f.run(wider);
  EXPECT_EQ(f.tess.calls, 2);
  EXPECT_EQ(dw.aabb[2], 151.0f);  // stroke triangle reaches half the width plus 1
}

TEST(PrepareShape, KeyframedCustomPathDrawsEachTimesShape) {
  RenderCache cache;
  CountedGenerator tess;
  FixedHooks hooks;
  ShapeContent c = shape_with(1, 0, 0, true);
  ASSERT_TRUE(c.paths.add_keyframe(core::PathStack::from_path(core::Path::rectangle(100, 40)), 0.0));
  ASSERT_TRUE(c.paths.add_keyframe(core::PathStack::from_path(core::Path::rectangle(300, 80)), 1.0));
  const Mat4 projection = frame_projection(1920, 1080);

  const auto at0 = prepare_shape(c, make_context(cache, tess, hooks, 0.0), kLayer, projection);
  const auto at1 = prepare_shape(c, make_context(cache, tess, hooks, 1.0), kLayer, projection);
  ASSERT_TRUE(at0 && at1);
  EXPECT_EQ(tess.calls, 2);
  EXPECT_NEAR(at0->aabb[2] - at0->aabb[0], 100.0f, 1e-3);
  EXPECT_NEAR(at0->aabb[3] - at0->aabb[1], 40.0f, 1e-3);
  EXPECT_NEAR(at1->aabb[2] - at1->aabb[0], 300.0f, 1e-3);
  EXPECT_NEAR(at1->aabb[3] - at1->aabb[1], 80.0f, 1e-3);

  // Preparing the first time again is served from the cache.
  const auto again = prepare_shape(c, make_context(cache, tess, hooks, 0.0), kLayer, projection);
  EXPECT_EQ(tess.calls, 2);
  EXPECT_EQ(again->vertices, at0->vertices);
}

TEST(PrepareContent, DispatchesByKind) {
  PrepareShapeFixture f;
  const PrepareContext ctx = make_context(f.cache, f.tess, f.hooks);
  const auto shape = prepare(core::Content(shape_with(1, 1, 0, true)), ctx, kLayer, f.projection);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->instances.size(), 1u);

  EXPECT_FALSE(prepare(core::Content::create_default(core::ContentKind::Null), ctx, kLayer,
                       f.projection));
  EXPECT_FALSE(prepare(core::Content::create_default(core::ContentKind::Audio), ctx, kLayer,
                       f.projection));

  const auto adjustment = prepare(core::Content::create_default(core::ContentKind::Adjustment),
                                  ctx, kLayer, f.projection);
  ASSERT_TRUE(adjustment);
  EXPECT_EQ(adjustment->aabb, (Bounds{-960, -540, 960, 540}));
  EXPECT_EQ(adjustment->transform, Mat4::identity());
  EXPECT_TRUE(adjustment->vertices.empty() && adjustment->instances.empty());
}

}  // namespace
}  // namespace quorble::render
