// The timeline's keyframe track edits (drag, sort, easing) reach the colour
// effects' f32 fields and single channels of their colours, and never a
// whole-number or on/off field.
#include <gtest/gtest.h>

#include <functional>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/color.h"
#include "core/composition/composition.h"

namespace quorble::core {
namespace {

class BasicColorTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PosterizeEffect posterize;
    posterize.levels.add_keyframe(2u, 0.0);
    posterize.levels.add_keyframe(4u, 1.0);
    comp.add_effect(layer, Effect(std::move(posterize)));
    ThresholdEffect threshold;
    threshold.high_color.add_keyframe(ColorValue::make_solid({1.0f, 0.5f, 0.2f, 1.0f}), 0.0);
    threshold.high_color.add_keyframe(ColorValue::make_solid({0.0f, 0.25f, 0.8f, 1.0f}), 2.0);
    comp.add_effect(layer, Effect(std::move(threshold)));
    SepiaEffect sepia;
    sepia.intensity.add_keyframe(0.5f, 1.0);
    comp.add_effect(layer, Effect(std::move(sepia)));
  }

  // Runs an edit on the named track; whether the callback ran.
  bool edit(std::string_view name, const std::function<void(Property<float>&)>& fn) {
    bool ran = false;
    comp.access_scalar_keyframe_track_mut_address(comp.require_property_address(layer, name),
                                                  [&](Property<float>& track) {
                                                    ran = true;
                                                    fn(track);
                                                    return true;
                                                  });
    return ran;
  }

  // The layer's effect of kind K (a copy).
  template <class K>
  K effect() const {
    const auto effects = comp.get_effects(layer);
    for (const Effect& e : *effects)
      if (const K* k = e.get_if<K>()) return *k;
    ADD_FAILURE() << "no such effect";
    return K{};
  }

  Composition comp;
  EntityId layer = comp.create_entity("Coloured");
};

TEST_F(BasicColorTrackTest, DragSortAndEasingNeverRunOnLevelsOrTheEnabledFlag) {
  const auto drag = [](Property<float>& t) { t.set_keyframes({}); };
  const auto sort = [](Property<float>& t) { t.set_keyframes({t.keyframes().begin(), t.keyframes().end()}); };
  const auto ease = [](Property<float>& t) {
    t.edit_keyframe(0, [](auto& k) { k.ease_out = {0.3f, 0.7f}; });
  };
  for (const char* name : {"Posterize[0].levels", "Posterize[0].is_enabled", "Threshold[0].is_enabled",
                           "Sepia[0].is_enabled"}) {
    for (const auto& fn : {std::function<void(Property<float>&)>(drag), std::function<void(Property<float>&)>(sort),
                           std::function<void(Property<float>&)>(ease)})
      EXPECT_FALSE(edit(name, fn)) << name;
  }
  EXPECT_EQ(effect<PosterizeEffect>().levels.keyframes().size(), 2u);
  // An f32 field is reached.
  EXPECT_TRUE(edit("Sepia[0].intensity", drag));
  EXPECT_TRUE(effect<SepiaEffect>().intensity.keyframes().empty());
}

TEST_F(BasicColorTrackTest, EasingOnOneColourChannelChangesOnlyThatChannel) {
  const ThresholdEffect old = effect<ThresholdEffect>();
  const std::vector<PropertyKeyframe<ColorValue>> before(old.high_color.keyframes().begin(),
                                                         old.high_color.keyframes().end());
  ASSERT_TRUE(edit("Threshold[0].high_color.b", [](Property<float>& t) {
    ASSERT_EQ(t.keyframes().size(), 2u);
    EXPECT_EQ(t.keyframes()[1].value, 0.8f);
    EXPECT_TRUE(t.edit_keyframe(1, [](auto& k) {
      k.ease_in = {0.2f, 0.9f};
      k.value = 0.6f;
    }));
  }));
  const ThresholdEffect now = effect<ThresholdEffect>();
  const std::vector<PropertyKeyframe<ColorValue>> after(now.high_color.keyframes().begin(),
                                                        now.high_color.keyframes().end());
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].value, before[0].value);
  EXPECT_EQ(after[1].value.solid.r, before[1].value.solid.r);
  EXPECT_EQ(after[1].value.solid.g, before[1].value.solid.g);
  EXPECT_EQ(after[1].value.solid.b, 0.6f);
  EXPECT_EQ(after[1].value.solid.a, before[1].value.solid.a);
  EXPECT_EQ(after[1].ease_in, (Vec2{0.2f, 0.9f}));
  EXPECT_EQ(after[0].ease_out, before[0].ease_out);
  EXPECT_EQ(after[0].ease_in, before[0].ease_in);
}

}  // namespace
}  // namespace quorble::core
