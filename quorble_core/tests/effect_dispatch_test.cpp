#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/components/effect/effect.h"
#include "core/components/effect/effect_visit.h"
#include "core/evaluation_context.h"

namespace quorble::core {
namespace {

Keyframe keyframe_at(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

class RateContext final : public EvaluationContext {
 public:
  explicit RateContext(double fps) : fps_(fps) {}
  double frame_rate() const override { return fps_; }
  bool layer_has_expressions(EntityId) const override { return false; }
  bool first_content_is_particle(EntityId) const override { return false; }
  const PropertyEvaluationSystem& property_evaluation() const override { std::abort(); }

 private:
  double fps_;
};

Effect make(std::string_view id) { return *Effect::create_default(id); }

TEST(EffectDispatch, AllNameFormsReachTheSameField) {
  Effect e = make("exposure");
  e.set_base_f32("exposure", 0.25f);
  for (std::string_view name :
       {"exposure", "ExposureEffect.exposure", "Exposure.exposure", "exposure.x"}) {
    EXPECT_EQ(e.get_property(name), 0.25f) << name;
    Effect copy = e;
    copy.set_base_f32(name, 1.5f);
    EXPECT_EQ(copy.get_property("exposure"), 1.5f) << name;
  }
  for (std::string_view name : {"Exposure", "Blur.exposure", "exposure.w", "EXPOSURE"}) {
    EXPECT_EQ(e.get_property(name), std::nullopt) << name;
  }
}

TEST(EffectDispatch, NamesOfOneKindAreNeverTriedOnAnother) {
  Effect blur = make("blur");
  EXPECT_EQ(blur.get_property("Exposure.radius"), std::nullopt);
  blur.set_base_f32("Glow.radius", 9.0f);
  EXPECT_EQ(blur.get_property("radius"), 5.0f);
}

TEST(EffectDispatch, NonFiniteValuesNeverEnter) {
  Effect e = make("blur");
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    e.set_base_f32("radius", bad);
    EXPECT_EQ(e.get_property("radius"), 5.0f);
    Keyframe k;
    k.time = 1.0;
    k.value = bad;
    e.apply_keyframe("radius", k);
    EXPECT_FALSE(e.has_keyframes("radius"));
    Keyframe late;
    late.time = std::numeric_limits<double>::infinity();
    late.value = 1.0f;
    e.apply_keyframe("radius", late);
    EXPECT_FALSE(e.has_keyframes("radius"));
  }
}

TEST(EffectDispatch, TransformAnswersUnderItsEffectScope) {
  Effect t = make("transform");
  t.set_base_f32("Transform(effect).opacity", 0.5f);
  EXPECT_EQ(t.get_property("opacity"), 0.5f);
  EXPECT_EQ(t.get_property("Transform(effect).opacity"), 0.5f);
  const auto meta = t.get_property_metadata("Transform(effect).opacity");
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->name, "opacity");
}

TEST(EffectDispatch, KeyframesAndMetadata) {
  Effect e = make("glow");
  Keyframe a;
  a.time = 1.0;
  a.value = 3.0f;
  e.apply_keyframe("Glow.radius", a);
  a.value = 4.0f;
  a.time = 1.0005;  // the same keyframe
  e.apply_keyframe("radius", a);
  auto keys = e.get_keyframes("radius");
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 1u);
  EXPECT_EQ((*keys)[0].value, 4.0f);
  e.shift_keyframes("radius", 2.0);
  EXPECT_NEAR((*e.get_keyframes("radius"))[0].time, 3.0, 0.001);
  e.remove_keyframe("radius", 3.0);
  EXPECT_FALSE(e.has_keyframes("radius"));

  const auto meta = e.get_property_metadata("radius");
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->default_value, 10.0f);
  EXPECT_EQ(meta->value_type, PropertyValueType::Float);
  const auto color = e.get_property_metadata("color");
  ASSERT_TRUE(color);
  EXPECT_EQ(color->value_type, PropertyValueType::ColorValue);
  EXPECT_FALSE(e.get_property_metadata("nothing"));
}

// ---- evaluation and hashing ------------------------------------------------------------

std::uint64_t hash_at(const Effect& e, double time, double fps = 30.0) {
  RateContext ctx(fps);
  Hasher h;
  e.compute_evaluated_hash(ctx, EntityId{}, h, std::nullopt, time);
  return h.finish();
}

TEST(EffectEvaluation, BakingFreezesKeyframedValues) {
  RateContext ctx(10.0);
  Effect e = make("blur");
  e.apply_keyframe("radius", keyframe_at(0.0, 0.0f));
  e.apply_keyframe("radius", keyframe_at(1.0, 10.0f));
  e.evaluate_all(ctx, EntityId{}, std::nullopt, 0.5);
  EXPECT_FALSE(e.has_keyframes("radius"));
  EXPECT_FLOAT_EQ(*e.get_property("radius"), 5.0f);
}

TEST(EffectEvaluation, HashFollowsTimeOnlyWhereTheLookDoes) {
  const Effect exposure = make("exposure");
  EXPECT_EQ(hash_at(exposure, 1.0), hash_at(exposure, 2.0));
  const Effect wave = make("wave_warp");
  EXPECT_NE(hash_at(wave, 1.0), hash_at(wave, 2.0));
  EXPECT_NE(hash_at(make("blur"), 0.0), hash_at(make("sharpen"), 0.0));

  // Derived phase values are recomputed after baking; they do not count.
  Effect phased = make("wave_warp");
  phased.set_base_f32("_calculated_phase", 7.0f);
  EXPECT_EQ(hash_at(phased, 1.0), hash_at(wave, 1.0));

  // Two times that remap to the same time hash alike.
  Effect freeze = make("freeze_frame");
  EXPECT_EQ(hash_at(freeze, 1.0), hash_at(freeze, 4.0));
}

TEST(EffectEvaluation, UpdateDerivesPhaseAndEvolution) {
  Effect wave = make("wave_warp");
  wave.set_base_f32("phase", 90.0f);
  wave.set_base_f32("speed", 0.5f);
  wave.update(2.0);
  EXPECT_FLOAT_EQ(*wave.get_property("_calculated_phase"), 1.25f);

  Effect scan = make("scanline");
  scan.set_base_f32("phase", 90.0f);
  scan.set_base_f32("speed", 0.5f);
  scan.update(2.0);
  EXPECT_FLOAT_EQ(*scan.get_property("_calculated_phase"), 91.0f);

  Effect noise = make("fractal_noise");
  noise.set_base_f32("evolution", 3.0f);
  noise.set_base_bool("use_manual_evolution", true);
  noise.update(5.0);
  EXPECT_EQ(noise.get_property("_calculated_evolution"), 3.0f);
}

// ---- time behaviour ----------------------------------------------------------------------

TEST(EffectTime, PosterizeTimeSnapsToItsOwnFrames) {
  RateContext ctx(30.0);
  Effect p = make("posterize_time");
  struct Case {
    float rate;
    double fps;
    double in;
    double out;
  };
  for (const Case& c : {Case{12.0f, 30.0, 0.54, 0.5}, Case{12.0f, 30.0, 0.5, 0.5},
                        Case{30.0f, 30.0, 0.54, 0.54}, Case{0.0f, 30.0, 0.54, 0.54}}) {
    p.set_base_f32("frame_rate", c.rate);
    EXPECT_DOUBLE_EQ(p.apply_time_remap(ctx, EntityId{}, c.in, c.fps), c.out) << c.rate;
  }
}

TEST(EffectTime, TimeRemapAndFreeze) {
  RateContext ctx(30.0);
  Effect remap = make("time_remap");
  remap.set_base_f32("speed", 2.0f);
  EXPECT_DOUBLE_EQ(remap.apply_time_remap(ctx, EntityId{}, 1.5, 30.0), 3.0);
  remap.apply_keyframe("current_time", keyframe_at(0.0, 0.25f));
  EXPECT_DOUBLE_EQ(remap.apply_time_remap(ctx, EntityId{}, 1.5, 30.0), 0.25);

  Effect freeze = make("freeze_frame");
  freeze.set_base_f32("freeze_time", 2.0f);
  EXPECT_DOUBLE_EQ(freeze.apply_time_remap(ctx, EntityId{}, 9.0, 30.0), 2.0);
  EXPECT_EQ(freeze.get_time_dependencies(ctx, EntityId{}, 9.0), std::vector<double>{2.0});
  EXPECT_DOUBLE_EQ(make("blur").apply_time_remap(ctx, EntityId{}, 9.0, 30.0), 9.0);
}

TEST(EffectTime, EchoAndRepeaterDependencies) {
  RateContext ctx(30.0);
  Effect echo = make("echo");
  echo.set_base_f32("number_of_echoes", 2.9f);
  const auto deps = echo.get_time_dependencies(ctx, EntityId{}, 1.0);
  ASSERT_EQ(deps.size(), 2u);
  EXPECT_DOUBLE_EQ(deps[0], 1.0 - 1.0 / 30.0);
  EXPECT_DOUBLE_EQ(deps[1], 1.0 - 2.0 / 30.0);
  echo.set_base_f32("number_of_echoes", 1000.0f);
  EXPECT_EQ(echo.get_time_dependencies(ctx, EntityId{}, 1.0).size(), 50u);

  Effect rep = make("repeater");
  rep.set_base_f32("rep_time_offset_x", 0.1f);
  const auto r = rep.get_time_dependencies(ctx, EntityId{}, 2.0);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_DOUBLE_EQ(r[0], 2.1);
  EXPECT_DOUBLE_EQ(r[1], 2.2);

  // A stored count of 2^31 copies is bounded by the repeater's drawing cap.
  rep.set_base_f32("rep_copies_x", 2147483648.0f);
  rep.set_base_f32("rep_copies_y", 2147483648.0f);
  rep.set_base_f32("rep_time_offset_y", 0.001f);
  const auto capped = rep.get_time_dependencies(ctx, EntityId{}, 0.0);
  EXPECT_FALSE(capped.empty());
  EXPECT_LE(capped.size(), 100u * 100u);
}

TEST(EffectTime, VisualNoops) {
  auto with = [](std::string_view id, std::string_view field, float v) {
    Effect e = make(id);
    e.set_base_f32(field, v);
    return e;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Effect effect;
    bool noop;
  };
  Effect nan_blur = make("blur");
  nan_blur.get_if<BlurEffect>()->radius = Property<float>(nan);
  Effect glow_nan = make("glow");
  glow_nan.get_if<GlowEffect>()->intensity = Property<float>(nan);
  glow_nan.set_base_f32("radius", 0.0f);
  Effect transform = make("transform");
  transform.get_if<TransformEffect>()->anchor_point = Vec3Property(Vec3{0, 0, 5});
  const Case cases[] = {
      {with("blur", "radius", 0.0000005f), true},
      {with("blur", "radius", -1.0f), true},
      {nan_blur, false},
      {with("bulge", "height", -0.5f), false},
      {make("hue_saturation"), true},
      {with("hue_saturation", "saturation", 1.00001f), false},
      {with("glow", "color.a", 0.0f), true},
      {glow_nan, true},
      {transform, true},
      {with("transform", "opacity", 0.5f), false},
      {make("scalar_control"), true},
      {make("direct_mask"), true},
      {make("mosaic"), false},
      {with("mosaic", "block_size", 1.0f), true},
      {make("unmult"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.effect.is_visual_noop(), c.noop) << c.effect.static_data().id;
  }
}

}  // namespace
}  // namespace quorble::core
