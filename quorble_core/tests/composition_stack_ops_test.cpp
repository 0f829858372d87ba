#include <gtest/gtest.h>

#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/precomposition.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"
#include "core/composition/composition.h"

namespace quorble::core {
namespace {

class CompositionStackOpsTest : public ::testing::Test {
 protected:
  Composition comp;
  EntityId layer = comp.create_entity("L");

  std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (const LayerComponent& c : *comp.entity_manager.store.stack(layer)) {
      out.emplace_back(c.display_name());
    }
    return out;
  }
  std::uint64_t version(LocalVersionKind kind) {
    return comp.version_tracker.get_local_version(layer, kind);
  }
};

TEST_F(CompositionStackOpsTest, EffectsGoBeforeMotionBlurAndParticlesAreRefused) {
  comp.set_motion_blur(layer, MotionBlurComponent{});
  comp.add_effect(layer, Effect::create_default(EffectKind::Blur));
  const std::uint64_t effects = version(LocalVersionKind::Layer);
  comp.add_effect(layer, Effect::create_default(EffectKind::Particle));
  EXPECT_EQ(version(LocalVersionKind::Layer), effects);
  comp.add_effect(layer, Effect::create_default(EffectKind::DirectMask));
  EXPECT_EQ(entries(), (std::vector<std::string>{"Shape", "LayerTransform", "Blend", "Blur",
                                                 "Direct Mask", "Motion Blur"}));

  std::vector<Effect> list;
  list.push_back(Effect::create_default(EffectKind::Glow));
  list.push_back(Effect::create_default(EffectKind::Particle));
  list.push_back(Effect::create_default(EffectKind::DirectMask));
  // A rewrite keeps every entry it is given: a particle effect from an
  // older project is not lost when another effect is toggled or moved.
  comp.set_effects(layer, std::move(list));
  EXPECT_EQ(entries(), (std::vector<std::string>{"Shape", "LayerTransform", "Glow", "Particle",
                                                 "Direct Mask", "Motion Blur"}));

  const std::uint64_t before = version(LocalVersionKind::Layer);
  comp.remove_effect(layer, 3);  // one past the last
  comp.remove_component(layer, 0);
  comp.remove_component(layer, 1);
  EXPECT_EQ(version(LocalVersionKind::Layer), before);
  comp.remove_component(layer, 9);
  comp.remove_component(layer, 3);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Shape", "LayerTransform"}));
}

TEST_F(CompositionStackOpsTest, ReadsTakeTheFirstMaskAndTheLastBlend) {
  BlendEffect screen;
  screen.mode = Property<BlendMode>(BlendMode::Screen);
  comp.add_effect(layer, Effect(screen));
  MaskEffect first, second;
  first.source = Property<MaskSource>(MaskSource{"A"});
  second.source = Property<MaskSource>(MaskSource{"B"});
  comp.add_effect(layer, Effect(first));
  comp.add_effect(layer, Effect(second));
  EXPECT_EQ(comp.get_blend_effect(layer)->mode.base(), BlendMode::Screen);
  EXPECT_EQ(comp.get_mask_effect(layer)->source.base().layer, "A");
  EXPECT_EQ(comp.get_motion_blur(layer), std::nullopt);

  TransformEffect t = *comp.get_transform_effect(layer);
  t.rotation.combined().set_base(Vec3{0.0f, 0.0f, 90.0f});
  comp.set_transform_effect(layer, t);
  EXPECT_EQ(comp.get_transform_raw(layer)->rotation_radians, 90.0f * 0.017453292f);
}

TEST_F(CompositionStackOpsTest, EnsureTransformMovesAnOldTransformEffectWithoutRecording) {
  ComponentStack stack;
  stack.emplace_back(*Content::create_default("shape"));
  Effect moved = Effect::create_default(EffectKind::Transform);
  moved.set_base_f32("Transform.opacity", 0.3f);
  stack.emplace_back(std::move(moved));
  stack.emplace_back(Effect::create_default(EffectKind::Blur));
  comp.set_component_stack(layer, std::move(stack));
  const std::uint64_t transform = version(LocalVersionKind::Transform);
  comp.ensure_transform_effect(layer);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Shape", "LayerTransform", "Blur"}));
  EXPECT_EQ(comp.get_transform_effect(layer)->opacity.base(), 0.3f);
  EXPECT_EQ(version(LocalVersionKind::Transform), transform);
}

TEST_F(CompositionStackOpsTest, PrecompositionOffsetMovesIntoTheLayerStart) {
  PrecompositionContent precomp;
  precomp.time_offset = Property<float>(2.0f);
  precomp.time_offset.add_keyframe(1.0f, 0.0);
  precomp.time_offset.add_keyframe(3.0f, 1.0);
  LayerMetadata m = *comp.get_layer(layer);
  m.start_time = 1.0;
  m.duration = 10.0;
  comp.set_layer(layer, m);
  comp.set_content(layer, Content(precomp));
  const std::optional<Content> content = comp.get_content_raw(layer);
  const auto* stored = content->get_if<PrecompositionContent>();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->time_offset.base(), -1.0f);
  EXPECT_EQ(stored->time_offset.keyframes()[0].value, -2.0f);
  EXPECT_EQ(stored->time_offset.keyframes()[1].value, 0.0f);
  EXPECT_EQ(comp.get_layer(layer)->start_time, 4.0);
  EXPECT_EQ(comp.get_layer(layer)->duration, 7.0);
}

TEST_F(CompositionStackOpsTest, AssetAndCompositionIdsAreRemappedSeparatelyByWholeValue) {
  const auto image_with = [&](EntityId id, std::string asset) {
    ImageContent image;
    image.asset_id = Property<std::string>(std::move(asset));
    comp.set_content(id, Content(image));
  };
  const EntityId other = comp.create_entity("Other");
  const EntityId third = comp.create_entity("Third");
  image_with(layer, "5");
  image_with(other, "05");
  PrecompositionContent precomp;
  precomp.composition_id = Property<std::uint32_t>(5u);
  comp.set_content(third, Content(precomp));

  comp.remap_asset_id(5, 12);
  EXPECT_EQ(comp.get_content_raw(layer)->get_if<ImageContent>()->asset_id.base(), "12");
  EXPECT_EQ(comp.get_content_raw(other)->get_if<ImageContent>()->asset_id.base(), "05");
  EXPECT_EQ(comp.get_content_raw(third)->get_if<PrecompositionContent>()->composition_id.base(), 5u);

  comp.remap_composition_id(5, 4000000000u);
  EXPECT_EQ(comp.get_content_raw(third)->get_if<PrecompositionContent>()->composition_id.base(),
            4000000000u);
  EXPECT_EQ(comp.get_content_raw(layer)->get_if<ImageContent>()->asset_id.base(), "12");
}

}  // namespace
}  // namespace quorble::core
