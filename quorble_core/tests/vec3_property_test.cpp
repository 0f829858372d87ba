#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/property/vec3_property.h"

namespace quorble::core {
namespace {

using K3 = PropertyKeyframe<Vec3>;
using K1 = PropertyKeyframe<float>;
constexpr float kVec3PropertyNaNf = std::numeric_limits<float>::quiet_NaN();

void vec3_property_expect_near(const Vec3& a, const Vec3& b, float tol, const std::string& where = {}) {
  EXPECT_NEAR(a.x, b.x, tol) << where;
  EXPECT_NEAR(a.y, b.y, tol) << where;
  EXPECT_NEAR(a.z, b.z, tol) << where;
}

std::vector<double> combined_times(const Vec3Property& p) {
  std::vector<double> out;
  for (const auto& k : p.combined().keyframes()) out.push_back(k.time);
  return out;
}

std::vector<double> vec3_property_tangent_times(const Vec3Property& p) {
  std::vector<double> out;
  for (const auto& t : p.spatial_tangents()) out.push_back(t.time);
  return out;
}

// Two keyframes from (0,0,0) at 0 s to (100,0,0) at 1 s.
Vec3Property segment(InterpolationType interpolation, Vec2 ease_out = kDefaultEaseOut,
                     Vec2 ease_in = kDefaultEaseIn) {
  Vec3Property p;
  p.combined().add_keyframe_full(K3{0.0, {0, 0, 0}, kDefaultEaseIn, ease_out, interpolation});
  p.combined().add_keyframe_full(K3{1.0, {100, 0, 0}, ease_in, kDefaultEaseOut, interpolation});
  return p;
}

TEST(Vec3PropertyTest, SpatialEvaluationFollowsTangents) {
  Vec3Property p = segment(InterpolationType::Linear);
  // Without tangents it is the ordinary evaluation.
  for (double t : {-1.0, 0.0, 0.3, 0.5, 1.0, 2.0}) {
    EXPECT_EQ(p.evaluate_combined_spatial(t), p.combined().evaluate(t)) << t;
  }
  p.set_spatial_tangent({{0, 0, 0}, {0, 100, 0}}, 0.0);
  p.set_spatial_tangent({{0, 100, 0}, {0, 0, 0}}, 1.0);
  vec3_property_expect_near(p.evaluate_combined_spatial(0.5), {50, 75, 0}, 1e-4f);
  EXPECT_EQ(p.evaluate_combined_spatial(0.0), (Vec3{0, 0, 0}));
  EXPECT_EQ(p.evaluate_combined_spatial(1.0), (Vec3{100, 0, 0}));

  Vec3Property hold = segment(InterpolationType::Hold);
  hold.set_spatial_tangent({{0, 0, 0}, {0, 100, 0}}, 0.0);
  EXPECT_EQ(hold.evaluate_combined_spatial(0.7), (Vec3{0, 0, 0}));
}

struct Vec3PropertyInsertCase {
  const char* name;
  InterpolationType interpolation;
  Vec2 ease_out, ease_in;
  bool tangents;
  double at;
};

TEST(Vec3PropertyTest, InsertingOnTheMotionPathKeepsTheMotion) {
  const Vec3PropertyInsertCase cases[] = {
      {"linear", InterpolationType::Linear, kDefaultEaseOut, kDefaultEaseIn, false, 0.37},
      {"linear+tangents", InterpolationType::Linear, kDefaultEaseOut, kDefaultEaseIn, true, 0.6},
      {"bezier", InterpolationType::Bezier, {0.42f, 0.0f}, {0.58f, 1.0f}, false, 0.3},
      {"bezier+tangents", InterpolationType::Bezier, {0.25f, 0.1f}, {0.7f, 0.9f}, true, 0.55},
  };
  for (const Vec3PropertyInsertCase& c : cases) {
    Vec3Property p = segment(c.interpolation, c.ease_out, c.ease_in);
    p.combined().add_keyframe_full(K3{2.0, {100, 50, -20}, kDefaultEaseIn, c.ease_out, c.interpolation});
    if (c.tangents) {
      p.set_spatial_tangent({{0, 0, 0}, {10, 60, 5}}, 0.0);
      p.set_spatial_tangent({{-30, 40, 0}, {0, 0, 0}}, 1.0);
    }
    std::vector<Vec3> before;
    for (int i = 0; i < 100; ++i) before.push_back(p.evaluate_combined_spatial(i * 0.02));

    ASSERT_TRUE(p.insert_keyframe_at(c.at)) << c.name;
    ASSERT_EQ(combined_times(p), (std::vector<double>{0.0, c.at, 1.0, 2.0})) << c.name;
    for (int i = 0; i < 100; ++i) {
      vec3_property_expect_near(p.evaluate_combined_spatial(i * 0.02), before[static_cast<std::size_t>(i)],
                  2e-3f, std::string(c.name) + " sample " + std::to_string(i));
    }
  }
}

TEST(Vec3PropertyTest, InsertIntoLinearSegment) {
  Vec3Property p;
  p.combined().add_keyframe({0, 0, 0}, 0.0);
  p.combined().add_keyframe({10, 20, 30}, 1.0);
  ASSERT_TRUE(p.insert_keyframe_at(0.5));
  EXPECT_EQ(p.combined().keyframes()[1],
            (K3{0.5, {5, 10, 15}, {1, 1}, {0, 0}, InterpolationType::Linear}));
  EXPECT_TRUE(p.spatial_tangents().empty());
}

TEST(Vec3PropertyTest, InsertRefusals) {
  Vec3Property p = segment(InterpolationType::Linear);
  const Vec3Property before = p;
  EXPECT_TRUE(p.insert_keyframe_at(0.0000005));  // already a keyframe there
  EXPECT_FALSE(p.insert_keyframe_at(-0.5));
  EXPECT_FALSE(p.insert_keyframe_at(1.5));
  EXPECT_FALSE(p.insert_keyframe_at(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(p, before);

  Vec3Property expr = segment(InterpolationType::Linear);
  expr.combined().set_expression("time");
  EXPECT_FALSE(expr.insert_keyframe_at(0.5));

  Vec3Property hold = segment(InterpolationType::Hold);
  EXPECT_FALSE(hold.insert_keyframe_at(0.5));

  Vec3Property split = segment(InterpolationType::Linear);
  split.split_from_combined();
  EXPECT_FALSE(split.insert_keyframe_at(0.5));

  Vec3Property one;
  one.combined().add_keyframe({1, 1, 1}, 0.0);
  EXPECT_FALSE(one.insert_keyframe_at(0.5));
  EXPECT_EQ(combined_times(hold), (std::vector<double>{0.0, 1.0}));
}

TEST(Vec3PropertyTest, TangentEditing) {
  Vec3Property p = segment(InterpolationType::Linear);
  p.set_spatial_tangent({{1, 0, 0}, {1, 0, 0}}, 0.5);  // no keyframe there
  EXPECT_TRUE(p.spatial_tangents().empty());

  p.set_spatial_tangent({{1, 0, 0}, {2, 0, 0}}, 1.0);
  p.set_spatial_tangent({{3, 0, 0}, {4, 0, 0}}, 1.0 + 5e-7);  // same entry
  p.set_spatial_tangent({{0, 0, 1}, {0, 0, 0}}, 0.0);
  ASSERT_EQ(vec3_property_tangent_times(p), (std::vector<double>{0.0, 1.0}));
  EXPECT_EQ(p.spatial_tangent_at(1.0), (SpatialTangent{{3, 0, 0}, {4, 0, 0}}));

  p.set_spatial_tangent({{kVec3PropertyNaNf, 0, 0}, {1, 0, 0}}, 1.0);  // refused
  EXPECT_EQ(p.spatial_tangent_at(1.0), (SpatialTangent{{3, 0, 0}, {4, 0, 0}}));

  p.set_spatial_tangent({{1e-5f, 0, 0}, {0, 1e-4f, 0}}, 1.0);  // both count as zero
  EXPECT_EQ(vec3_property_tangent_times(p), (std::vector<double>{0.0}));

  // A keyframe moved from 1.0 s to 2.0 s takes its tangent along; the
  // tangent of a deleted keyframe is dropped.
  p.set_spatial_tangent({{5, 0, 0}, {0, 0, 0}}, 1.0);
  p.combined().edit_keyframe(1, [](K3& k) { k.time = 2.0; });
  p.combined().remove_keyframe(0.0);
  const std::pair<double, double> moved[] = {{1.0, 2.0}};
  p.remap_spatial_tangent_times(moved);
  EXPECT_EQ(vec3_property_tangent_times(p), (std::vector<double>{2.0}));
}

TEST(Vec3PropertyTest, SplitThenMergeRoundTrips) {
  Vec3Property p(Vec3{1, 2, 3});
  p.combined().add_keyframe_full(K3{0.0, {0, 1, 2}, {0.2f, 0.3f}, {0.4f, 0.5f}, InterpolationType::Bezier});
  p.combined().add_keyframe_full(K3{1.0, {5, 6, 7}, {0.6f, 0.7f}, {0.1f, 0.1f}, InterpolationType::Hold});
  p.combined().add_keyframe({9, 9, 9}, 2.5);
  p.combined().set_expression("[1,2,3]");
  p.set_spatial_tangent({{0, 0, 0}, {1, 1, 1}}, 0.0);

  Vec3Property q = p;
  q.split_from_combined();
  EXPECT_TRUE(q.is_split());
  EXPECT_FALSE(q.combined().has_keyframes());
  EXPECT_EQ(q.combined().base(), (Vec3{1, 2, 3}));
  ASSERT_TRUE(q.split_track(Axis::Y));
  EXPECT_EQ(q.split_track(Axis::Y)->keyframes()[1],
            (K1{1.0, 6.0f, {0.6f, 0.7f}, {0.1f, 0.1f}, InterpolationType::Hold}));

  q.merge_to_combined();
  EXPECT_FALSE(q.is_split());
  EXPECT_FALSE(q.split_track(Axis::X));
  EXPECT_EQ(q.combined().base(), p.combined().base());
  EXPECT_EQ(q.combined().expression(), std::nullopt);
  EXPECT_TRUE(q.spatial_tangents().empty());
  EXPECT_TRUE(std::equal(q.combined().keyframes().begin(), q.combined().keyframes().end(),
                         p.combined().keyframes().begin(), p.combined().keyframes().end()));
}

TEST(Vec3PropertyTest, MergeCombinesAxisTimes) {
  Vec3Property p(Vec3{1, 2, 3});
  p.split_from_combined();
  p.split_track(Axis::X)->add_keyframe(10.0f, 0.0);
  auto& y = *p.split_track(Axis::Y);
  y.add_keyframe_full(K1{1.0, 20.0f, {0.3f, 0.3f}, {0.6f, 0.6f}, InterpolationType::Bezier});
  y.add_keyframe(40.0f, 3.0);
  p.split_track(Axis::Z)->add_keyframe(30.0f, 1.0005);

  p.merge_to_combined();
  ASSERT_EQ(combined_times(p), (std::vector<double>{0.0, 1.0, 3.0}));
  const auto ks = p.combined().keyframes();
  // At 0 s y has no keyframe: the y track evaluated there.
  EXPECT_EQ(ks[0].value, (Vec3{10, 20, 30}));
  // 1.0 and 1.0005 collapse; easing from the y keyframe, the first axis with one.
  EXPECT_EQ(ks[1], (K3{1.0, {10, 20, 30}, {0.3f, 0.3f}, {0.6f, 0.6f}, InterpolationType::Bezier}));
  EXPECT_EQ(ks[2].value, (Vec3{10, 40, 30}));
}

TEST(Vec3PropertyTest, EqualityComparesAxisTracks) {
  Vec3Property a(Vec3{1, 2, 3});
  Vec3Property b = a;
  b.ensure_axis_track(Axis::X).set_expression("time");
  EXPECT_NE(a, b);
  a.ensure_axis_track(Axis::X).set_expression("time");
  EXPECT_EQ(a, b);
  // While combined, a track without animation is a copy of the base the
  // stored form does not keep.
  a.ensure_axis_track(Axis::Y);
  EXPECT_EQ(a, b);

  // Split: a keyframe on one axis track alone is a change.
  Vec3Property split_a(Vec3{1, 2, 3});
  split_a.split_from_combined();
  Vec3Property split_b = split_a;
  ASSERT_EQ(split_a, split_b);
  split_b.ensure_axis_track(Axis::Y).add_keyframe(7.0f, 1.0);
  EXPECT_NE(split_a, split_b);

  b.combined().add_keyframe({1, 1, 1}, 0.0);
  a.combined().add_keyframe({1, 1, 1}, 0.0);
  a.set_spatial_tangent({{1, 0, 0}, {0, 0, 0}}, 0.0);
  EXPECT_NE(a, b);
}

TEST(Vec3PropertyTest, AxisKeyframesListAndApply) {
  Vec3Property p;
  EXPECT_EQ(p.axis_keyframes(Axis::X), std::nullopt);
  p.combined().add_keyframe({0, 0, 0}, 0.0);
  p.combined().add_keyframe({10, 20, 30}, 2.0);
  const auto ys = p.axis_keyframes(Axis::Y);
  ASSERT_TRUE(ys);
  ASSERT_EQ(ys->size(), 2u);
  EXPECT_EQ((*ys)[1].value, 20.0f);

  // y keyed between the two: x and z keep their values on the path.
  p.apply_axis_keyframe(Axis::Y, K1{1.0, -5.0f});
  ASSERT_EQ(combined_times(p), (std::vector<double>{0.0, 1.0, 2.0}));
  EXPECT_EQ(p.combined().keyframes()[1].value, (Vec3{5, -5, 15}));

  Vec3Property s;
  s.split_from_combined();
  s.split_track(Axis::Y).reset();
  EXPECT_EQ(s.axis_keyframes(Axis::Y), std::nullopt);
  EXPECT_EQ(s.axis_keyframes(Axis::X), std::vector<K1>{});
  s.apply_axis_keyframe(Axis::Y, K1{1.0, 4.0f});
  ASSERT_TRUE(s.split_track(Axis::Y));
  EXPECT_EQ(s.split_track(Axis::Y)->keyframes().size(), 1u);

  s.apply_axis_keyframe(Axis::Y, K1{std::numeric_limits<double>::quiet_NaN(), 4.0f});
  s.apply_axis_keyframe(Axis::Y, K1{2.0, kVec3PropertyNaNf});
  EXPECT_EQ(s.split_track(Axis::Y)->keyframes().size(), 1u);
}

TEST(Vec3PropertyTest, WriteBackFollowsEditedKeyframes) {
  Vec3Property p(Vec3{7, 8, 9});
  p.combined().add_keyframe({0, 0, 0}, 0.0);
  p.combined().add_keyframe({10, 20, 30}, 1.0);
  p.combined().add_keyframe({20, 40, 60}, 2.0);
  p.set_spatial_tangent({{1, 0, 0}, {0, 1, 0}}, 1.0);
  p.set_spatial_tangent({{0, 0, 1}, {0, 0, 0}}, 2.0);

  // Move x's keyframe at 1.0 to 1.5 keeping its value; delete the one at 2.0.
  std::vector<K3> snapshot(p.combined().keyframes().begin(), p.combined().keyframes().end());
  Property<float> x = p.make_synthetic_x();
  x.edit_keyframe(1, [](K1& k) { k.time = 1.5; });
  x.remove_keyframe(2.0);
  p.write_back_x(std::move(x), snapshot);
  ASSERT_EQ(combined_times(p), (std::vector<double>{0.0, 1.5}));
  EXPECT_EQ(p.combined().keyframes()[1].value, (Vec3{10, 20, 30}));
  EXPECT_EQ(vec3_property_tangent_times(p), (std::vector<double>{1.5}));

  // A keyframe where the combined track has none takes y and z from the base.
  Vec3Property empty(Vec3{7, 8, 9});
  Property<float> z = empty.make_synthetic_z();
  z.add_keyframe(1.0f, 0.5);
  empty.write_back_z(std::move(z), {});
  ASSERT_EQ(combined_times(empty), (std::vector<double>{0.5}));
  EXPECT_EQ(empty.combined().keyframes()[0].value, (Vec3{7, 8, 1}));
}

TEST(Vec3PropertyTest, ChannelExpressionWriteBack) {
  struct Case {
    std::optional<std::string> text;
    bool stored;
  };
  const Case cases[] = {{std::nullopt, false}, {"", false},      {"  \t ", false},
                        {" - ", false},        {"time*2", true}, {"  -1 ", true}};
  for (const Case& c : cases) {
    Vec3Property p;
    p.combined().set_expression("[1, 2, 3]");
    p.ensure_axis_track(Axis::Y).set_expression("old");
    Property<float> e(0.0f);
    e.set_expression(c.text);
    p.write_back_channel_expression(Axis::Y, e);
    const std::string label = c.text.value_or("<none>");
    if (c.stored) {
      EXPECT_EQ(p.split_track(Axis::Y)->expression(), c.text) << label;  // untrimmed
      EXPECT_EQ(p.combined().expression(), std::nullopt) << label;
    } else {
      EXPECT_EQ(p.split_track(Axis::Y)->expression(), std::nullopt) << label;
      EXPECT_EQ(p.combined().expression(), std::optional<std::string>("[1, 2, 3]")) << label;
    }
  }
}

TEST(Vec3PropertyTest, ScalarStorageExpressions) {
  struct Case {
    const char* text;
    bool scalar;
  };
  const Case cases[] = {
      {"time * 2", true},     {"-5", true},          {"  time  ", true},
      {"[1, 2, 3]", false},   {"{", false},          {" - ", false},
      {"a = 1; a", false},    {"time\n* 2", false},  {"Layer(1).x", false},
      {"LayerIndex(2)", false}, {"LayerFixed(3)", false}, {"", false},
      {"Layers", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_scalar_storage_expression(c.text), c.scalar) << c.text;
}

TEST(Vec3PropertyTest, ExpressionZ) {
  Vec3Property p;
  p.combined().set_expression("[1, 2, 3]");
  EXPECT_EQ(p.expression_z(), std::nullopt);
  p.combined().set_expression("time * 2");
  EXPECT_EQ(p.expression_z(), std::optional<std::string>("time * 2"));
  p.ensure_axis_track(Axis::Z).set_expression("wiggle(1, 2)");
  EXPECT_EQ(p.expression_z(), std::optional<std::string>("wiggle(1, 2)"));
}

}  // namespace
}  // namespace quorble::core
