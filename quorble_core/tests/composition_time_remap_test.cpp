#include <gtest/gtest.h>

#include <vector>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/composition/composition.h"

namespace quorble::core {
namespace {

Effect freeze_at(float time) {
  FreezeFrameEffect e;
  e.freeze_time.set_base(time);
  return Effect(e);
}
Effect posterize(float rate, bool affects_transform) {
  PosterizeTimeEffect e;
  e.frame_rate.set_base(rate);
  e.affect_layer_transform.set_base(affects_transform);
  return Effect(e);
}
Effect speed(float factor) {
  TimeRemapEffect e;
  e.speed.set_base(factor);
  return Effect(e);
}
Effect disabled(Effect e) {
  e.is_enabled().set_base(false);
  return e;
}

class TimeRemapTest : public ::testing::Test {
 protected:
  Composition comp;  // 60 frames per second
  EntityId layer = comp.create_entity("Layer");
};

TEST_F(TimeRemapTest, ContentAndTransformTimes) {
  const struct {
    const char* what;
    std::vector<Effect> effects;
    double content_time;
    double transform_time;
  } cases[] = {
      {"none", {}, 0.37, 0.37},
      {"freeze", {freeze_at(2.0f)}, 2.0, 2.0},
      {"posterize, content only", {posterize(10.0f, false)}, 0.3, 0.37},
      {"posterize, transform too", {posterize(10.0f, true)}, 0.3, 0.3},
      {"posterize at the composition rate", {posterize(60.0f, true)}, 0.37, 0.37},
      {"speed", {speed(2.0f)}, 0.74, 0.74},
      {"disabled freeze", {disabled(freeze_at(2.0f))}, 0.37, 0.37},
      // Each sees the time made by the one above it.
      {"speed, then posterize", {speed(2.0f), posterize(10.0f, false)}, 0.7, 0.7},
      {"posterize, then speed", {posterize(10.0f, false), speed(2.0f)}, 0.6, 0.6},
      {"disabled speed, then posterize", {disabled(speed(2.0f)), posterize(10.0f, false)}, 0.3,
       0.37},
      {"blur", {Effect::create_default(EffectKind::Blur)}, 0.37, 0.37},
  };
  for (const auto& c : cases) {
    comp.set_effects(layer, c.effects);
    EXPECT_DOUBLE_EQ(comp.compute_remapped_time(layer, 0.37), c.content_time) << c.what;
    EXPECT_DOUBLE_EQ(comp.composition_transform_time_at(layer, 0.37), c.transform_time) << c.what;
  }
}

TEST_F(TimeRemapTest, ALayerWithoutStackKeepsItsTime) {
  const EntityId gone(300, 1);
  EXPECT_EQ(comp.compute_remapped_time(gone, 1.25), 1.25);
  EXPECT_EQ(comp.composition_transform_time_at(gone, 1.25), 1.25);
}

TEST_F(TimeRemapTest, ATimeThatOverflowsIsNotTaken) {
  // A speed of 10 at a time near the largest double would give infinity;
  // the effect below still sees a finite time.
  comp.set_effects(layer, {speed(10.0f), posterize(10.0f, true)});
  const double t = 1e308;
  const double remapped = comp.compute_remapped_time(layer, t);
  EXPECT_TRUE(std::isfinite(remapped));
  EXPECT_DOUBLE_EQ(remapped, t);
}

}  // namespace
}  // namespace quorble::core
