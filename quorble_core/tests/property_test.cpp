#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/components/mask.h"
#include "core/property/easing.h"
#include "core/property/property.h"
#include "core/property/vec3_property.h"
#include "core/types/color.h"
#include "core/types/text_style.h"

namespace quorble::core {
namespace {

constexpr double kPropertyNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPropertyInf = std::numeric_limits<double>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

using Kf = PropertyKeyframe<float>;

std::vector<double> times(const Property<float>& p) {
  std::vector<double> out;
  for (const Kf& k : p.keyframes()) out.push_back(k.time);
  return out;
}

Property<float> property_ramp(InterpolationType interpolation = InterpolationType::Linear,
                     Vec2 ease_out = kDefaultEaseOut, Vec2 ease_in = kDefaultEaseIn) {
  Property<float> p(-7.0f);
  p.add_keyframe_full(Kf{0.0, 0.0f, kDefaultEaseIn, ease_out, interpolation});
  p.add_keyframe_full(Kf{1.0, 10.0f, ease_in, kDefaultEaseOut, InterpolationType::Linear});
  return p;
}

TEST(PropertyTest, AddKeyframeReplacesValueWithinToleranceOnly) {
  Property<float> p(0.0f);
  p.add_keyframe_full(Kf{1.0, 1.0f, {0.3f, 0.4f}, {0.5f, 0.6f}, InterpolationType::Bezier});
  p.add_keyframe(2.0f, 2.0);

  // Value replaced; time, easing and interpolation kept.
  p.add_keyframe(5.0f, 1.0005);
  ASSERT_EQ(times(p), (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(p.keyframes()[0],
            (Kf{1.0, 5.0f, {0.3f, 0.4f}, {0.5f, 0.6f}, InterpolationType::Bezier}));

  // The whole keyframe is replaced, time included, in the same position.
  p.add_keyframe_full(Kf{1.0005, 6.0f, {1, 1}, {0, 0}, InterpolationType::Hold});
  ASSERT_EQ(times(p), (std::vector<double>{1.0005, 2.0}));
  EXPECT_EQ(p.keyframes()[0].interpolation, InterpolationType::Hold);

  Property<float> q(0.0f);
  q.add_keyframe(0.0f, 0.0);
  q.add_keyframe(2.0f, 2.0);
  q.add_keyframe(9.0f, 0.0009);
  EXPECT_EQ(times(q), (std::vector<double>{0.0, 2.0}));
  EXPECT_EQ(q.keyframes()[0].value, 9.0f);
  q.add_keyframe(3.0f, 0.001);  // exactly 0.001 apart: a different time
  EXPECT_EQ(times(q), (std::vector<double>{0.0, 0.001, 2.0}));
  EXPECT_EQ(q.keyframes()[1], (Kf{0.001, 3.0f, kDefaultEaseIn, kDefaultEaseOut,
                                  InterpolationType::Linear}));
}

TEST(PropertyTest, InsertionKeepsTimeOrder) {
  Property<float> p(0.0f);
  for (double t : {3.0, 1.0, 2.0, 0.5, 2.5}) p.add_keyframe(static_cast<float>(t), t);
  EXPECT_EQ(times(p), (std::vector<double>{0.5, 1.0, 2.0, 2.5, 3.0}));
}

TEST(PropertyTest, RemoveKeyframe) {
  Property<float> one(1.0f);
  one.add_keyframe(4.0f, 5.0004);
  one.remove_keyframe(5.0);
  EXPECT_FALSE(one.has_keyframes());
  EXPECT_EQ(one.base(), 4.0f);

  Property<float> two(1.0f);
  two.add_keyframe(4.0f, 5.0004);
  two.add_keyframe(8.0f, 7.0);
  two.remove_keyframe(5.0);
  EXPECT_EQ(times(two), (std::vector<double>{7.0}));
  EXPECT_EQ(two.base(), 1.0f);

  // No match: only the cache is reset.
  (void)two.evaluate(6.0);
  two.add_keyframe(9.0f, 8.0);
  (void)two.evaluate(7.5);
  ASSERT_EQ(two.cached_segment(), 0);
  const Property<float> before = two;
  two.remove_keyframe(100.0);
  EXPECT_EQ(two, before);
  EXPECT_EQ(two.cached_segment(), -1);
}

TEST(PropertyTest, CopyResetsCacheAndEqualityIgnoresIt) {
  Property<float> p(0.0f);
  for (int i = 0; i < 5; ++i) p.add_keyframe(static_cast<float>(i), i);
  p.set_expression("time * 2");
  (void)p.evaluate(3.5);
  ASSERT_EQ(p.cached_segment(), 3);

  const Property<float> copy = p;
  EXPECT_EQ(copy.cached_segment(), -1);
  EXPECT_EQ(copy, p);
  EXPECT_EQ(copy.expression(), std::optional<std::string>("time * 2"));

  Property<float> other = p;
  other.edit_keyframe(2, [](Kf& k) { k.ease_in.x = 0.5f; });
  EXPECT_NE(other, p);

  Property<float> no_expr = p;
  no_expr.set_expression(std::nullopt);
  EXPECT_NE(no_expr, p);
}

TEST(PropertyTest, EvaluateLinearClampsAndNaNGivesBase) {
  const Property<float> p = property_ramp();
  struct Case {
    double t;
    float want;
  };
  const Case cases[] = {{0.25, 2.5f}, {-1.0, 0.0f}, {1.0, 10.0f}, {5.0, 10.0f}, {0.0, 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(p.evaluate(c.t), c.want) << c.t;
  EXPECT_EQ(p.evaluate(kPropertyNaN), -7.0f);

  Property<float> empty(3.0f);
  EXPECT_EQ(empty.evaluate(12.0), 3.0f);
  EXPECT_EQ(empty.evaluate(kPropertyNaN), 3.0f);

  // With keyframes the base only answers a NaN time.
  Property<float> q = property_ramp();
  q.set_base(100.0f);
  EXPECT_EQ(q.evaluate(0.25), 2.5f);
}

TEST(PropertyTest, EvaluateHoldAndBezier) {
  const Property<float> hold = property_ramp(InterpolationType::Hold);
  EXPECT_EQ(hold.evaluate(0.999), 0.0f);
  EXPECT_EQ(hold.evaluate(1.0), 10.0f);

  // Default control points with Bezier give the straight timing curve.
  const Property<float> straight = property_ramp(InterpolationType::Bezier);
  for (double t : {0.1, 0.25, 0.5, 0.8}) {
    EXPECT_NEAR(straight.evaluate(t), 10.0f * static_cast<float>(t), 1e-3) << t;
  }

  const Property<float> ease = property_ramp(InterpolationType::Bezier, {0.42f, 0.0f}, {0.58f, 1.0f});
  EXPECT_NEAR(ease.evaluate(0.5), 5.0f, 1e-4);
  EXPECT_LT(ease.evaluate(0.25), 2.5f);
  EXPECT_GT(ease.evaluate(0.75), 7.5f);

  // Control points with y outside 0..1 overshoot.
  const Property<float> back = property_ramp(InterpolationType::Bezier, {0.3f, -0.5f}, {0.7f, 1.5f});
  EXPECT_LT(back.evaluate(0.1), 0.0f);
  EXPECT_GT(back.evaluate(0.9), 10.0f);
}

TEST(PropertyTest, SegmentCacheFollowsEvaluations) {
  Property<float> p(0.0f);
  p.add_keyframe(0.0f, 0.0);
  p.add_keyframe(10.0f, 1.0);
  p.add_keyframe(30.0f, 2.0);
  struct Step {
    double t;
    float want;
    std::int64_t cache;
  };
  const Step steps[] = {{0.5, 5.0f, 0}, {1.5, 20.0f, 1}, {0.5, 5.0f, 0}, {1.0, 10.0f, 1}};
  for (const Step& s : steps) {
    EXPECT_EQ(p.evaluate(s.t), s.want) << s.t;
    EXPECT_EQ(p.cached_segment(), s.cache) << s.t;
  }
  // A stale cache after an edit is re-validated, never trusted.
  p.shift_keyframes(10.0);
  EXPECT_EQ(p.evaluate(10.5), 5.0f);
}

TEST(PropertyTest, DuplicateTimesUseTheLaterKeyframe) {
  Property<float> p(0.0f);
  ASSERT_TRUE(p.set_keyframes({Kf{0.0, 0.0f}, Kf{1.0, 100.0f}, Kf{1.0, 10.0f}, Kf{2.0, 20.0f}}));
  EXPECT_EQ(p.evaluate(1.0), 10.0f);
  EXPECT_EQ(p.cached_segment(), 2);
  EXPECT_EQ(p.evaluate(1.5), 15.0f);
}

TEST(PropertyTest, PlainValueTypesBlendThroughTheContract) {
  Property<std::string> text("base");
  text.add_keyframe("A", 0.0);
  text.add_keyframe("B", 1.0);
  EXPECT_EQ(text.evaluate(0.0), "A");
  EXPECT_EQ(text.evaluate(0.001), "B");
  text.add_keyframe_full({0.0, "A", kDefaultEaseIn, kDefaultEaseOut, InterpolationType::Hold});
  EXPECT_EQ(text.evaluate(0.999), "A");

  Property<bool> flag(false);
  flag.add_keyframe(false, 0.0);
  flag.add_keyframe(true, 1.0);
  EXPECT_FALSE(flag.evaluate(0.4));
  EXPECT_TRUE(flag.evaluate(0.5));

  Property<std::uint32_t> count(0);
  count.add_keyframe(0, 0.0);
  count.add_keyframe(3, 1.0);
  EXPECT_EQ(count.evaluate(0.5), 2u);

  Property<Vec2> v(Vec2{});
  v.add_keyframe({0, 0}, 0.0);
  v.add_keyframe({4, -8}, 2.0);
  EXPECT_EQ(v.evaluate(0.5), (Vec2{1, -2}));
}

TEST(PropertyTest, NonFiniteInputIsRefusedAndOldStateKept) {
  Property<float> p = property_ramp();
  const Property<float> before = p;

  EXPECT_FALSE(p.set_base(kNaNf));
  EXPECT_FALSE(p.add_keyframe(kNaNf, 0.5));
  EXPECT_FALSE(p.add_keyframe(1.0f, kPropertyNaN));
  EXPECT_FALSE(p.add_keyframe(1.0f, kPropertyInf));
  EXPECT_FALSE(p.add_keyframe(1.0f, -kPropertyInf));
  EXPECT_FALSE(p.add_keyframe_full(Kf{kPropertyNaN, 1.0f}));
  EXPECT_FALSE(p.add_keyframe_full(Kf{0.0, 1.0f, {kNaNf, 1.0f}}));  // would replace t=0
  EXPECT_FALSE(p.add_keyframe_internal(std::numeric_limits<float>::infinity(),
                                       InterpolationType::Linear, 0.5, {1, 1}, {0, 0}));
  EXPECT_FALSE(p.set_keyframes({Kf{0.0, 1.0f}, Kf{kPropertyNaN, 2.0f}}));
  EXPECT_FALSE(p.shift_keyframes(kPropertyNaN));
  EXPECT_FALSE(p.edit_keyframe(0, [](Kf& k) { k.value = kNaNf; }));
  EXPECT_FALSE(p.edit_keyframe(0, [](Kf& k) { k.time = 5.0; }));  // would break the order
  EXPECT_EQ(p, before);
  EXPECT_EQ(p.base(), -7.0f);

  Property<float> far(0.0f);
  far.add_keyframe(1.0f, 1e308);
  EXPECT_FALSE(far.shift_keyframes(1e308));  // would reach infinity
  EXPECT_EQ(far.keyframes()[0].time, 1e308);

  Property<Vec2> v(Vec2{1, 2});
  EXPECT_FALSE(v.set_base(Vec2{1, kNaNf}));
  EXPECT_EQ(v.base(), (Vec2{1, 2}));
}

// Text that is not UTF-8 could not be saved and read back: text, mask
// source and text style properties refuse it at every entry, as they refuse
// non-finite numbers.
TEST(PropertyTest, TextThatIsNotUtf8IsRefusedAndOldStateKept) {
  const std::string bad = "Ti\xFF" "tle";
  Property<std::string> text(std::string("Title"));
  text.add_keyframe("A", 1.0);
  const Property<std::string> text_before = text;
  EXPECT_FALSE(text.set_base(bad));
  EXPECT_FALSE(text.add_keyframe(bad, 1.0));
  EXPECT_FALSE(text.add_keyframe(bad, 2.0));
  EXPECT_EQ(text, text_before);
  EXPECT_TRUE(text.set_base("T\xC3\xADtulo"));

  Property<MaskSource> mask(MaskSource{"Matte"});
  EXPECT_FALSE(mask.set_base(MaskSource{bad}));
  EXPECT_EQ(mask.base(), MaskSource{"Matte"});

  TextStyleRuns runs;
  TextStyleRun run;
  run.end = 2;
  run.style.font_family = bad;
  runs.runs.push_back(run);
  Property<TextStyleRuns> styles{TextStyleRuns{}};
  EXPECT_FALSE(styles.set_base(runs));
  runs.runs[0].style.font_family = "Noto Sans";
  EXPECT_TRUE(styles.set_base(runs));
}

// Finite keyframes evaluate to finite values everywhere: at the edge of the
// f32 value range, and with times whose difference overflows f64.
TEST(PropertyTest, ExtremeFiniteKeyframesEvaluateFinite) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr double kFar = 1.7e308;
  struct Case {
    double t0, t1;
    float v0, v1;
    InterpolationType interpolation;
  };
  for (const Case& c : {Case{0.0, 1.0, -kMax, kMax, InterpolationType::Linear},
                        Case{0.0, 1.0, kMax, -kMax, InterpolationType::Bezier},
                        Case{-kFar, kFar, 0.0f, 10.0f, InterpolationType::Linear},
                        Case{-kFar, kFar, -kMax, kMax, InterpolationType::Bezier}}) {
    Property<float> p(0.0f);
    p.add_keyframe_full(Kf{c.t0, c.v0, kDefaultEaseIn, {0.2f, 3.0f}, c.interpolation});
    p.add_keyframe_full(Kf{c.t1, c.v1, {0.8f, -2.0f}, kDefaultEaseOut, c.interpolation});
    for (double f : {0.1, 0.25, 0.5, 0.75, 0.9}) {
      const double t = c.t0 * (1.0 - f) + c.t1 * f;
      const float v = p.evaluate(t);
      EXPECT_TRUE(std::isfinite(v)) << c.t0 << ".." << c.t1 << " at " << t << " gives " << v;
    }
  }
  // The fraction itself survives the overflowing difference: halfway is 0.5.
  Property<float> far(0.0f);
  far.add_keyframe(0.0f, -kFar);
  far.add_keyframe(10.0f, kFar);
  EXPECT_FLOAT_EQ(far.evaluate(0.0), 5.0f);
  // Saturated, not wrapped: an overshooting ease past the largest value
  // stays the largest finite value.
  EXPECT_EQ(Animatable<float>::lerp(-kMax, kMax, 2.0f), kMax);
  EXPECT_EQ(Animatable<float>::lerp(0.0f, 1.0f, 0.25f), 0.25f);

  // The compound values blend the same way.
  const Vec2 v2 = Animatable<Vec2>::lerp({-kMax, kMax}, {kMax, -kMax}, 0.5f);
  EXPECT_TRUE(Animatable<Vec2>::is_finite(v2));
  const Color c = Animatable<Color>::lerp({-kMax, 0, 0, 0}, {kMax, 0, 0, 0}, 0.5f);
  EXPECT_TRUE(Animatable<Color>::is_finite(c));
  ColorValue a = ColorValue::make_solid(Color{});
  ColorValue b = a;
  a.gradient_angle = -kMax;
  b.gradient_angle = kMax;
  EXPECT_TRUE(Animatable<ColorValue>::is_finite(Animatable<ColorValue>::lerp(a, b, 0.5f)));

  // A motion path with extreme tangents.
  Vec3Property path;
  path.combined().add_keyframe({-kMax, 0, 0}, 0.0);
  path.combined().add_keyframe({kMax, 0, 0}, 1.0);
  path.set_spatial_tangent({{0, 0, 0}, {-kMax, kMax, 0}}, 0.0);
  path.set_spatial_tangent({{kMax, -kMax, 0}, {0, 0, 0}}, 1.0);
  for (double t : {0.1, 0.5, 0.9}) {
    EXPECT_TRUE(Animatable<Vec3>::is_finite(path.evaluate_combined_spatial(t))) << t;
  }
}

TEST(PropertyTest, StoredListIsSortedStably) {
  Property<float> p(0.0f);
  ASSERT_TRUE(p.set_keyframes({Kf{2.0, 2.0f}, Kf{1.0, 10.0f}, Kf{1.0, 11.0f}, Kf{0.0, 0.0f}}));
  ASSERT_EQ(times(p), (std::vector<double>{0.0, 1.0, 1.0, 2.0}));
  EXPECT_EQ(p.keyframes()[1].value, 10.0f);
  EXPECT_EQ(p.keyframes()[2].value, 11.0f);
}

TEST(EasingTest, KeyframeProgressAndBezierEnds) {
  const Kf l{0.0, 0.0f};
  const Kf r{2.0, 1.0f};
  EXPECT_EQ(keyframe_interpolation_progress(l, r, -1.0), 0.0f);
  EXPECT_EQ(keyframe_interpolation_progress(l, r, 0.5), 0.25f);
  EXPECT_EQ(keyframe_interpolation_progress(l, r, 3.0), 1.0f);
  Kf hold = l;
  hold.interpolation = InterpolationType::Hold;
  EXPECT_EQ(keyframe_interpolation_progress(hold, r, 1.0), 0.0f);
  EXPECT_EQ(keyframe_interpolation_progress(r, l, 1.0), 0.0f);  // reversed segment

  const float pts[][4] = {{0.42f, 0.0f, 0.58f, 1.0f}, {0.1f, 0.9f, 0.2f, 0.1f}, {1, 0, 0, 1}};
  for (const auto& c : pts) {
    EXPECT_NEAR(cubic_bezier_progress(0.0f, c[0], c[1], c[2], c[3]), 0.0f, 1e-6);
    EXPECT_NEAR(cubic_bezier_progress(1.0f, c[0], c[1], c[2], c[3]), 1.0f, 1e-6);
  }
}

}  // namespace
}  // namespace quorble::core
