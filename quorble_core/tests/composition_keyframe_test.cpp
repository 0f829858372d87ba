#include <gtest/gtest.h>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"

namespace quorble::core {
namespace {

Keyframe key(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  k.ease_in = {1.0f, 1.0f};
  k.interpolation = InterpolationType::Linear;
  return k;
}

class CompositionKeyframeTest : public ::testing::Test {
 protected:
  Composition comp;
  EntityId layer = comp.create_entity("L");
  PropertyAddress address(std::string_view name) { return comp.require_property_address(layer, name); }
  std::vector<double> times(std::string_view name) {
    std::vector<double> out;
    for (const Keyframe& k : comp.get_keyframes(layer, name).value_or(std::vector<Keyframe>{})) {
      out.push_back(k.time);
    }
    return out;
  }
  const ShapeContent& shape() { return *comp.entity_manager.get_content(layer)->get_if<ShapeContent>(); }
};

TEST_F(CompositionKeyframeTest, AnimatedVersionMovesOnlyWhenAnimationStartsOrEnds) {
  const std::uint64_t v0 = comp.animated_properties_version;
  comp.apply_keyframe_address_internal(address("opacity"), key(1.0, 0.5f));
  EXPECT_EQ(comp.animated_properties_version, v0 + 1);
  comp.apply_keyframe_address_internal(address("opacity"), key(1.0005, 0.7f));  // replaces
  comp.apply_keyframe_address_internal(address("opacity"), key(2.0, 0.9f));
  EXPECT_EQ(comp.animated_properties_version, v0 + 1);
  EXPECT_EQ(times("opacity"), (std::vector<double>{1.0005, 2.0}));
  EXPECT_GT(comp.get_property_version(layer, "opacity"), 0u);

  comp.remove_keyframe_address(address("opacity"), 1.0);
  comp.remove_keyframe_address(address("opacity"), 2.0);
  EXPECT_EQ(comp.animated_properties_version, v0 + 2);
  EXPECT_FALSE(comp.has_keyframes(layer, "opacity"));
  EXPECT_EQ(comp.get_transform_effect(layer)->opacity.base(), 0.9f);
}

TEST_F(CompositionKeyframeTest, ReadsGoOnToLaterEntriesWritesStopAtTheFirstThatKnows) {
  Effect transform_effect = Effect::create_default(EffectKind::Transform);
  transform_effect.apply_keyframe("Transform.opacity", key(1.0, 0.25f));
  comp.add_effect(layer, transform_effect);
  EXPECT_EQ(times("Transform.opacity"), std::vector<double>{1.0});
  EXPECT_EQ(times("Transform(effect).opacity"), std::vector<double>{1.0});

  comp.apply_keyframe_address_internal(address("Transform.opacity"), key(3.0, 0.5f));
  EXPECT_EQ(comp.get_transform_effect(layer)->opacity.keyframes().size(), 1u);
  EXPECT_EQ(comp.get_keyframes(EntityId(77, 1), "opacity"), std::nullopt);
}

TEST_F(CompositionKeyframeTest, ListingNamesChannelsByTheLayersDimensionsAndShiftMovesThem) {
  comp.apply_keyframe_address_internal(address("width"), key(1.0, 10.0f));
  comp.apply_keyframe_address_internal(address("rotation"), key(1.0, 90.0f));
  comp.apply_keyframe_address_internal(address("Blend.mode"), key(3.0, 1.0f));
  std::vector<std::string> names;
  for (const auto& [name, keyframes] : comp.collect_all_keyframes(layer)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"width", "LayerTransform.rotation_z", "Blend[0].mode"}));

  comp.shift_all_keyframes(layer, -2.0);
  EXPECT_EQ(times("width"), std::vector<double>{-1.0});
  EXPECT_EQ(times("Blend.mode"), std::vector<double>{1.0});
}

TEST_F(CompositionKeyframeTest, ChannelInsertBetweenKeyframesTakesTheOthersFromTheCurve) {
  comp.access_color_property_by_name(layer, "fill_gradient_start", [](Property<Color>& p) {
    p.add_keyframe(Color{0.0f, 0.0f, 0.0f, 1.0f}, 1.0);
    p.add_keyframe(Color{4.0f, 16.0f, 0.0f, 1.0f}, 5.0);
  });
  comp.access_scalar_keyframe_track_mut_address(address("fill_gradient_start.r"),
                                                [](Property<float>& track) {
                                                  track.add_keyframe(5.0f, 3.0);
                                                  return true;
                                                });
  const auto& keys = shape().fill_gradient_start.keyframes();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1].time, 3.0);
  EXPECT_EQ(keys[1].value.r, 5.0f);
  EXPECT_EQ(keys[1].value.g, 8.0f);
  EXPECT_EQ(keys[2].value, (Color{4.0f, 16.0f, 0.0f, 1.0f}));
}

TEST_F(CompositionKeyframeTest, MovingAChannelKeyframePastAnotherKeepsEachKeyframesOtherChannels) {
  comp.access_color_property_by_name(layer, "fill_gradient_start", [](Property<Color>& p) {
    p.add_keyframe(Color{1.0f, 10.0f, 0.0f, 1.0f}, 1.0);
    p.add_keyframe(Color{2.0f, 20.0f, 0.0f, 1.0f}, 2.0);
  });
  // The move command refills the track: 1.0 goes to 3.0.
  comp.access_scalar_keyframe_track_mut_address(
      address("fill_gradient_start.r"), [](Property<float>& track) {
        track.set_keyframes({{2.0, 2.0f, {1, 1}, {0, 0}, InterpolationType::Linear},
                             {3.0, 1.0f, {1, 1}, {0, 0}, InterpolationType::Linear}});
        return true;
      });
  const auto& keys = shape().fill_gradient_start.keyframes();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].time, 2.0);
  EXPECT_EQ(keys[0].value, (Color{2.0f, 20.0f, 0.0f, 1.0f}));
  EXPECT_EQ(keys[1].time, 3.0);
  EXPECT_EQ(keys[1].value, (Color{1.0f, 10.0f, 0.0f, 1.0f}));
}

TEST_F(CompositionKeyframeTest, TrackEditsAreRecordedOnlyWhenTheCallbackActed) {
  const std::uint64_t global = comp.version_tracker.global_version();
  comp.access_scalar_keyframe_track_mut_address(address("opacity"),
                                                [](Property<float>&) { return false; });
  EXPECT_EQ(comp.version_tracker.global_version(), global);
  comp.access_scalar_keyframe_track_mut_address(address("opacity"), [](Property<float>& t) {
    t.add_keyframe(0.5f, 1.0);
    return true;
  });
  EXPECT_GT(comp.version_tracker.get_local_version(layer, LocalVersionKind::Transform), 0u);
  EXPECT_EQ(times("opacity"), std::vector<double>{1.0});
}

}  // namespace
}  // namespace quorble::core
