// Path layer preparation: batch order, the resolved stroke colour, scoped
// paint names, empty paths, the geometry cache and animated paths.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/components/content/path.h"
#include "prepare_test_support.h"
#include "render/impls/content_prepare.h"

namespace quorble::render {
namespace {

using namespace testing_support;
using core::Color;
using core::ColorStyle;
using core::ColorValue;
using core::PathContent;
using Draw = std::pair<std::uint32_t, std::uint32_t>;

PathContent square_path() {
  PathContent c;
  c.paths = core::Property<core::PathStack>(core::PathStack::from_path(core::Path::rectangle(80, 40)));
  c.fill_color = core::Property<ColorValue>(ColorValue::make_solid({0, 0, 1, 1}));
  c.stroke_color = core::Property<ColorValue>(ColorValue::make_solid({1, 0, 0, 1}));
  c.stroke_width = core::Property<float>(3.0f);
  return c;
}

TEST(PreparePath, StrokeUnderFillComesFirst) {
  RenderCache cache;
  CountingTessellator tess;
  FixedHooks hooks;
  PathContent c = square_path();
  c.stroke_over_fill = core::Property<bool>(false);
  const auto d = prepare_path(c, make_context(cache, tess, hooks), kLayer, frame_projection(64, 64));
  ASSERT_TRUE(d);
  // Stroke mesh of the fake: 3 vertices, 3 indices; fill: 4 and 6.
  EXPECT_EQ(d->draws, (std::vector<Draw>{{0, 3}, {3, 6}}));
  EXPECT_EQ(d->indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
  EXPECT_EQ(d->transform, hooks.transform);
}

TEST(PreparePath, ResolvedStrokeColourDecidesAndPaintsASolidStroke) {
  // With expressions on the layer every paint goes through the evaluation
  // system, in this order: the resolved shape's fill and stroke colours,
  // then the batch paints of fill and stroke.
  const ColorValue clear = ColorValue::make_solid({0, 0, 0, 0});
  const ColorValue red = ColorValue::make_solid({1, 0, 0, 1});
  RenderCache cache;
  CountingTessellator tess;
  FixedHooks hooks;
  hooks.context.expressions = true;
  hooks.context.system.paints = {clear, red, clear, clear};
  const auto d = prepare_path(square_path(), make_context(cache, tess, hooks), kLayer,
                              frame_projection(64, 64));
  ASSERT_TRUE(d);
  // The transparent fill paint is left out; the stroke draws because its
  // resolved colour is opaque, and a solid stroke paints in that colour.
  ASSERT_EQ(d->instances.size(), 1u);
  EXPECT_EQ(d->instances[0].packed[0], 0xFF0000FFu);
  EXPECT_EQ(d->draws, (std::vector<Draw>{{0, 3}}));
  const auto& asked = hooks.context.system.asked;
  EXPECT_NE(std::find(asked.begin(), asked.end(), "Content.stroke_color"), asked.end());

  // An opaque stroke paint whose resolved colour is transparent draws no
  // stroke.
  hooks.context.system.paints = {clear, clear, clear, red};
  hooks.context.system.paint_calls = 0;
  const auto none = prepare_path(square_path(), make_context(cache, tess, hooks), kLayer,
                                 frame_projection(64, 64));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->instances.empty());

  // A gradient stroke keeps its own stops.
  ColorValue gradient = clear;
  gradient.style = ColorStyle::Linear;
  gradient.gradient_start = Color{0, 1, 0, 1};
  gradient.gradient_end = Color{0, 1, 0, 1};
  hooks.context.system.paints = {clear, red, clear, gradient};
  hooks.context.system.paint_calls = 0;
  const auto g = prepare_path(square_path(), make_context(cache, tess, hooks), kLayer,
                              frame_projection(64, 64));
  ASSERT_TRUE(g);
  ASSERT_EQ(g->instances.size(), 1u);
  EXPECT_EQ(g->instances[0].packed[0], 0xFF00FF00u);
  EXPECT_EQ(g->instances[0].paint_type(), InstanceRaw::kPaintLinear);
}

TEST(PreparePath, EmptyPathDrawsNothingButKeepsTheTransform) {
  RenderCache cache;
  CountedGenerator tess;
  FixedHooks hooks;
  PathContent c = square_path();
  c.paths = core::Property<core::PathStack>(core::PathStack{});
  const auto d = prepare_path(c, make_context(cache, tess, hooks), kLayer, frame_projection(64, 64));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->vertices.empty() && d->indices.empty() && d->instances.empty() &&
              d->draws.empty());
  EXPECT_EQ(d->aabb, (Bounds{0, 0, 0, 0}));
  EXPECT_EQ(d->transform, hooks.transform);
}

TEST(PreparePath, SameGeometryIsServedFromTheCache) {
  RenderCache cache;
  CountedGenerator tess;
  FixedHooks hooks;
  const Mat4 projection = frame_projection(64, 64);
  const auto first = prepare_path(square_path(), make_context(cache, tess, hooks), kLayer, projection);
  PathContent recoloured = square_path();
  recoloured.fill_color = core::Property<ColorValue>(ColorValue::make_solid({0, 1, 0, 1}));
  const auto second = prepare_path(recoloured, make_context(cache, tess, hooks), kLayer, projection);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(tess.calls, 1);
  EXPECT_EQ(first->vertices, second->vertices);
  EXPECT_EQ(first->indices, second->indices);
  // The real stroke reaches half the stroke width outside the 80 x 40 box.
  EXPECT_NEAR(first->aabb[0], -41.5f, 1e-3);
  EXPECT_NEAR(first->aabb[3], 21.5f, 1e-3);
}

TEST(PreparePath, KeyframedPathDrawsEachTimesShape) {
  RenderCache cache;
  CountedGenerator tess;
  FixedHooks hooks;
  PathContent c = square_path();
  c.stroke_width = core::Property<float>(0.0f);
  c.paths = core::Property<core::PathStack>(core::PathStack{});
  ASSERT_TRUE(c.paths.add_keyframe(core::PathStack::from_path(core::Path::rectangle(20, 10)), 0.0));
  ASSERT_TRUE(c.paths.add_keyframe(core::PathStack::from_path(core::Path::ellipse(60, 90)), 2.0));
  const Mat4 projection = frame_projection(64, 64);
  const auto at0 = prepare_path(c, make_context(cache, tess, hooks, 0.0), kLayer, projection);
  const auto at2 = prepare_path(c, make_context(cache, tess, hooks, 2.0), kLayer, projection);
  ASSERT_TRUE(at0 && at2);
  EXPECT_EQ(tess.calls, 2);
  EXPECT_NEAR(at0->aabb[2] - at0->aabb[0], 20.0f, 1e-3);
  EXPECT_NEAR(at2->aabb[3] - at2->aabb[1], 90.0f, 0.5);
  EXPECT_NE(at0->vertices, at2->vertices);
}

}  // namespace
}  // namespace quorble::render
