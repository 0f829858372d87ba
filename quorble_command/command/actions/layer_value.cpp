#include "command/actions/layer_value.h"

#include "core/components/effect/effect.h"
#include "core/composition/composition.h"

namespace quorble::command {

std::optional<core::Transform> TransformAccess::read(const core::Composition& composition,
                                                     core::EntityId layer) {
  return composition.get_transform_raw(layer);
}
void TransformAccess::write(core::Composition& composition, core::EntityId layer,
                            const core::Transform& value) {
  composition.set_transform(layer, value);
}

std::optional<core::TransformEffect> TransformEffectAccess::read(
    const core::Composition& composition, core::EntityId layer) {
  return composition.get_transform_effect(layer);
}
void TransformEffectAccess::write(core::Composition& composition, core::EntityId layer,
                                  const core::TransformEffect& value) {
  composition.set_transform_effect(layer, value);
}

std::optional<core::MaskEffect> MaskEffectAccess::read(const core::Composition& composition,
                                                       core::EntityId layer) {
  return composition.get_mask_effect(layer);
}
void MaskEffectAccess::write(core::Composition& composition, core::EntityId layer,
                             const core::MaskEffect& value) {
  composition.upsert_effect(layer, core::Effect(value));
}

std::optional<core::BlendEffect> BlendEffectAccess::read(const core::Composition& composition,
                                                         core::EntityId layer) {
  return composition.get_blend_effect(layer);
}
void BlendEffectAccess::write(core::Composition& composition, core::EntityId layer,
                              const core::BlendEffect& value) {
  composition.upsert_effect(layer, core::Effect(value));
}

std::optional<core::MotionBlurComponent> MotionBlurAccess::read(
    const core::Composition& composition, core::EntityId layer) {
  return composition.get_motion_blur(layer);
}
void MotionBlurAccess::write(core::Composition& composition, core::EntityId layer,
                             const core::MotionBlurComponent& value) {
  composition.set_motion_blur(layer, value);
}

}  // namespace quorble::command
