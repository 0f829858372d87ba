#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/hash.h"
#include "core/evaluation_context.h"
#include "core/property/address.h"
#include "core/property/vec3_compound.h"
#include "core/systems/property/evaluate_at.h"
#include "core/types/color.h"

namespace quorble::core {
namespace {

using K3 = PropertyKeyframe<Vec3>;

// Answers per-axis names from a table (0 for unknown names, as the
// evaluation system does for a layer without the property).
class FakeEvaluation final : public PropertyEvaluationSystem, public EvaluationContext {
 public:
  std::map<std::string, float> values;
  mutable std::vector<std::string> asked;

  float evaluate_f32(const EvaluationContext&, const PropertyTarget& t, double) const override {
    const std::string name = t.address.stack_property_name();
    asked.push_back(name);
    const auto it = values.find(name);
    return it == values.end() ? 0.0f : it->second;
  }
  std::uint32_t evaluate_u32(const EvaluationContext&, const PropertyTarget&, double) const override {
    return 0;
  }
  std::string evaluate_text(const EvaluationContext&, const PropertyTarget&, double) const override {
    return {};
  }
  Vec2 evaluate_vec2(const EvaluationContext&, const PropertyTarget&, double) const override {
    return {};
  }
  Color evaluate_color(const EvaluationContext&, const PropertyTarget&, double) const override {
    return {};
  }
  ColorValue evaluate_color_value(const EvaluationContext&, const PropertyTarget&,
                                  double) const override {
    return {};
  }

  double frame_rate() const override { return 30.0; }
  bool layer_has_expressions(EntityId) const override { return false; }
  bool first_content_is_particle(EntityId) const override { return false; }
  const PropertyEvaluationSystem& property_evaluation() const override { return *this; }
};

const EntityId kVec3CompoundLayer{3, 1};

// Combined: (0,0,0) at 0 s, (10,20,30) at 1 s, (20,40,60) at 2 s, a tangent at 1 s.
Vec3Property vec3_compound_keyed() {
  Vec3Property p(Vec3{1, 2, 3});
  p.combined().add_keyframe({0, 0, 0}, 0.0);
  p.combined().add_keyframe({10, 20, 30}, 1.0);
  p.combined().add_keyframe({20, 40, 60}, 2.0);
  p.set_spatial_tangent({{0, 0, 0}, {0, 5, 0}}, 1.0);
  return p;
}

std::vector<double> vec3_compound_times(const Vec3Property& p) {
  std::vector<double> out;
  for (const auto& k : p.combined().keyframes()) out.push_back(k.time);
  return out;
}

TEST(Vec3CompoundTest, SuffixesNameChannels) {
  const Vec3Property p(Vec3{1, 2, 3});
  struct Case {
    std::string_view suffix;
    std::optional<float> base;
  };
  const Case cases[] = {{"", 1}, {"_x", 1}, {".x", 1}, {"_y", 2}, {".z", 3},
                        {"_X", std::nullopt}, {".w", std::nullopt}, {"x", std::nullopt},
                        {"_xx", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(cp_get_base_f32(p, c.suffix), c.base) << c.suffix;
    bool called = false;
    EXPECT_EQ(cp_view_f32(p, c.suffix, [&](const Property<float>&) { called = true; }),
              c.base.has_value())
        << c.suffix;
    EXPECT_EQ(called, c.base.has_value()) << c.suffix;
  }
}

TEST(Vec3CompoundTest, ViewShowsTheChannelExpression) {
  Vec3Property p = vec3_compound_keyed();
  p.combined().set_expression("time * 10");
  std::optional<std::string> z_expr, x_expr;
  std::vector<float> z_values;
  cp_view_f32(p, "_z", [&](const Property<float>& t) {
    z_expr = t.expression();
    for (const auto& k : t.keyframes()) z_values.push_back(k.value);
  });
  cp_view_f32(p, "_x", [&](const Property<float>& t) { x_expr = t.expression(); });
  EXPECT_EQ(z_expr, std::optional<std::string>("time * 10"));
  EXPECT_EQ(z_values, (std::vector<float>{0, 30, 60}));
  EXPECT_EQ(x_expr, std::nullopt);

  // Split: an absent track is not handed over, but the suffix is a channel.
  Vec3Property s;
  s.split_from_combined();
  s.split_track(Axis::Y).reset();
  bool called = false;
  EXPECT_TRUE(cp_view_f32(s, "_y", [&](const Property<float>&) { called = true; }));
  EXPECT_FALSE(called);
}

// Editing keyframes through the mutable channel track must not cost the
// channel its expression.
TEST(Vec3CompoundTest, KeyframeEditThroughAccessKeepsChannelExpression) {
  Vec3Property p = vec3_compound_keyed();
  p.ensure_axis_track(Axis::Y).set_expression("wiggle(2, 5)");
  ASSERT_TRUE(cp_access_f32(p, "_y", [](Property<float>& t) { t.add_keyframe(99.0f, 1.5); }));
  ASSERT_TRUE(p.split_track(Axis::Y));
  EXPECT_EQ(p.split_track(Axis::Y)->expression(), std::optional<std::string>("wiggle(2, 5)"));
  EXPECT_EQ(vec3_compound_times(p), (std::vector<double>{0.0, 1.0, 1.5, 2.0}));
  EXPECT_EQ(p.combined().keyframes()[2].value.y, 99.0f);
  EXPECT_EQ(p.spatial_tangents().size(), 1u);  // the tangent kept its keyframe

  // The z channel's expression read from the combined track survives too.
  Vec3Property q = vec3_compound_keyed();
  q.combined().set_expression("time * 10");
  cp_access_f32(q, "_z", [](Property<float>& t) { t.remove_keyframe(2.0); });
  EXPECT_EQ(q.expression_z(), std::optional<std::string>("time * 10"));
  EXPECT_EQ(vec3_compound_times(q), (std::vector<double>{0.0, 1.0}));

  // An explicit clear still removes it.
  cp_access_f32(p, ".y", [](Property<float>& t) { t.set_expression(std::nullopt); });
  EXPECT_EQ(p.split_track(Axis::Y)->expression(), std::nullopt);
}

TEST(Vec3CompoundTest, AccessInSplitStateCreatesTheTrack) {
  Vec3Property p(Vec3{1, 2, 3});
  p.split_from_combined();
  p.split_track(Axis::Z).reset();
  cp_access_f32(p, "_z", [](Property<float>& t) { t.add_keyframe(7.0f, 1.0); });
  ASSERT_TRUE(p.split_track(Axis::Z));
  EXPECT_EQ(p.split_track(Axis::Z)->base(), 3.0f);
  EXPECT_EQ(p.split_track(Axis::Z)->keyframes().size(), 1u);
}

TEST(Vec3CompoundTest, KeyframePresenceAndBase) {
  const Vec3Property c = vec3_compound_keyed();
  for (auto s : {"_x", "_y", "_z"}) EXPECT_TRUE(cp_has_keyframes(c, s)) << s;

  Vec3Property s(Vec3{1, 2, 3});
  s.split_from_combined();
  s.split_track(Axis::Y).reset();
  s.split_track(Axis::X)->add_keyframe(5.0f, 0.0);
  EXPECT_TRUE(cp_has_keyframes(s, "_x"));
  EXPECT_FALSE(cp_has_keyframes(s, "_y"));
  EXPECT_FALSE(cp_has_keyframes(s, "_z"));
  EXPECT_FALSE(cp_has_keyframes(s, "_q"));

  Vec3Property b(Vec3{1, 2, 3});
  b.ensure_axis_track(Axis::Y).set_expression("time");
  cp_set_base_f32(b, "_y", 8.0f);
  EXPECT_EQ(b.combined().base(), (Vec3{1, 8, 3}));
  EXPECT_EQ(b.split_track(Axis::Y)->base(), 8.0f);
  cp_set_base_f32(b, "_y", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(b.combined().base(), (Vec3{1, 8, 3}));
}

TEST(Vec3CompoundTest, RemoveKeyframeInCombinedStateRemovesItForAllChannels) {
  Vec3Property p = vec3_compound_keyed();
  cp_remove_keyframe(p, "_y", 1.0);
  EXPECT_EQ(vec3_compound_times(p), (std::vector<double>{0.0, 2.0}));
  EXPECT_TRUE(p.spatial_tangents().empty());

  Vec3Property one(Vec3{1, 2, 3});
  one.combined().add_keyframe({4, 5, 6}, 1.0);
  cp_remove_keyframe(one, "_z", 1.0);
  EXPECT_FALSE(one.combined().has_keyframes());
  EXPECT_EQ(one.combined().base(), (Vec3{4, 5, 6}));
}

TEST(Vec3CompoundTest, ShiftMovesSharedKeyframesOnce) {
  struct Case {
    std::vector<std::string_view> suffixes;
    double first_time;
  };
  const Case cases[] = {
      {{""}, 0.5},
      {{"_x"}, 0.5},
      {{"_x", "_y", "_z"}, 0.5},
      {{".x", ".y", ".z"}, 0.5},
      {{"_y"}, 0.0},
      {{"_z"}, 0.0},
  };
  for (const Case& c : cases) {
    Vec3Property p = vec3_compound_keyed();
    for (auto s : c.suffixes) cp_shift_keyframes(p, s, 0.5);
    const double d = c.first_time;
    EXPECT_EQ(vec3_compound_times(p), (std::vector<double>{d, 1.0 + d, 2.0 + d})) << c.suffixes.size();
    ASSERT_EQ(p.spatial_tangents().size(), 1u);
    EXPECT_EQ(p.spatial_tangents()[0].time, 1.0 + d);
  }

  // Split: every channel shifts its own track.
  Vec3Property s = vec3_compound_keyed();
  s.split_from_combined();
  cp_shift_keyframes(s, "_x", 0.5);
  cp_shift_keyframes(s, "_z", 0.5);
  EXPECT_EQ(s.split_track(Axis::X)->keyframes()[0].time, 0.5);
  EXPECT_EQ(s.split_track(Axis::Y)->keyframes()[0].time, 0.0);
  EXPECT_EQ(s.split_track(Axis::Z)->keyframes()[0].time, 0.5);
}

std::uint64_t vec3_compound_hash_of(const Vec3Property& p, const FakeEvaluation& ev, double t) {
  Hasher h;
  cp_hash_evaluated(p, ev, kVec3CompoundLayer, "position", h, t);
  return h.finish();
}

TEST(Vec3CompoundTest, HashFeedsTheEvaluatedVector) {
  FakeEvaluation ev;
  ev.values = {{"position_x", 5}, {"position_y", 10}, {"position_z", 15}};

  const Vec3Property combined = vec3_compound_keyed();  // (5, 10, 15) at 0.5 s, no tangent there
  Vec3Property split = vec3_compound_keyed();
  split.split_from_combined();

  Hasher want;
  for (float f : {5.0f, 10.0f, 15.0f}) want.write_f32(f);
  EXPECT_EQ(vec3_compound_hash_of(combined, ev, 0.5), want.finish());
  EXPECT_EQ(vec3_compound_hash_of(split, ev, 0.5), want.finish());
  // The split form asks the evaluation system for every axis by name.
  EXPECT_EQ(ev.asked, (std::vector<std::string>{"position_x", "position_y", "position_z"}));
}

TEST(Vec3CompoundTest, EvaluateAndUpdateFreezesTheValue) {
  FakeEvaluation ev;
  Vec3Property c = vec3_compound_keyed();
  c.combined().set_expression("[1, 2, 3]");
  ev.values = {{"position_x", 7}, {"position_y", 8}, {"position_z", 9}};
  cp_evaluate_and_update(c, ev, kVec3CompoundLayer, "position", 0.5);
  EXPECT_FALSE(c.combined().has_keyframes());
  EXPECT_TRUE(c.spatial_tangents().empty());
  EXPECT_EQ(c.combined().base(), (Vec3{7, 8, 9}));
  EXPECT_EQ(c.combined().expression(), std::optional<std::string>("[1, 2, 3]"));

  Vec3Property plain = vec3_compound_keyed();
  const Vec3 at = plain.evaluate_combined_spatial(1.5);
  cp_evaluate_and_update(plain, ev, kVec3CompoundLayer, "position", 1.5);
  EXPECT_EQ(plain.combined().base(), at);

  Vec3Property s = vec3_compound_keyed();
  s.split_from_combined();
  s.split_track(Axis::Z).reset();
  cp_evaluate_and_update(s, ev, kVec3CompoundLayer, "position", 0.5);
  EXPECT_FALSE(s.split_track(Axis::Z));
  EXPECT_EQ(s.combined().base(), (Vec3{7, 8, 3}));
  EXPECT_EQ(s.split_track(Axis::X)->base(), 7.0f);
  EXPECT_FALSE(s.split_track(Axis::X)->has_keyframes());
}

TEST(Vec3CompoundTest, KeyframeRecordsPerAxis) {
  Vec3Property p = vec3_compound_keyed();
  const auto ys = cp_get_keyframes(p, ".y");
  ASSERT_TRUE(ys);
  ASSERT_EQ(ys->size(), 3u);
  EXPECT_EQ((*ys)[1].value, 20.0f);
  EXPECT_EQ(cp_get_keyframes(p, "_w"), std::nullopt);

  Keyframe k;
  k.time = 0.5;
  k.value = -1.0f;
  cp_apply_keyframe(p, "_z", k);
  ASSERT_EQ(vec3_compound_times(p), (std::vector<double>{0.0, 0.5, 1.0, 2.0}));
  const Vec3 v = p.combined().keyframes()[1].value;
  EXPECT_EQ(v.z, -1.0f);
  EXPECT_NEAR(v.x, 5.0f, 1e-4);
}

}  // namespace
}  // namespace quorble::core
