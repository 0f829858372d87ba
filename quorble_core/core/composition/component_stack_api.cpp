// A composition's edits and plain reads of one layer's component stack.
// Every edit records its kind through increment_local_version.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/components/content/video.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/motion_blur.h"
#include "core/composition/composition.h"
#include "core/types/shape.h"

namespace quorble::core {
namespace {

bool is_effect_like(const LayerComponent& c) {
  return c.kind() == LayerComponentKind::DirectMask || c.kind() == LayerComponentKind::Effect;
}

std::size_t motion_blur_index(const ComponentStack& stack) {
  return static_cast<std::size_t>(
      std::find_if(stack.begin(), stack.end(),
                   [](const LayerComponent& c) { return c.kind() == LayerComponentKind::MotionBlur; }) -
      stack.begin());
}

// A direct-mask effect is stored as the stack's own DirectMask entry.
LayerComponent effect_entry(Effect effect) {
  if (DirectMaskEffect* mask = effect.get_if<DirectMaskEffect>()) {
    return LayerComponent(std::move(*mask));
  }
  return LayerComponent(std::move(effect));
}

// The record of an effect of the transform kind (the older place of the
// layer transform), or null.
const TransformEffect* as_transform(const Effect& e) {
  return e.kind() == EffectKind::Transform ? static_cast<const TransformEffect*>(e.record())
                                           : nullptr;
}

const TransformEffect* first_transform_effect(const ComponentStack& stack) {
  for (const LayerComponent& c : stack) {
    if (const Effect* e = c.effect()) {
      if (const TransformEffect* t = as_transform(*e)) return t;
    }
  }
  return nullptr;
}

template <class K>
const K* find_effect(const ComponentStack& stack, bool last) {
  const K* found = nullptr;
  for (const LayerComponent& c : stack) {
    if (const Effect* e = c.effect()) {
      if (const K* k = e->get_if<K>()) {
        found = k;
        if (!last) break;
      }
    }
  }
  return found;
}

// The largest finite offset above 0 is moved out of the content: it becomes
// a later layer start instead.
float positive_time_offset(const PrecompositionContent& content) {
  float v = 0.0f;
  const float base = content.time_offset.base();
  if (std::isfinite(base)) v = std::fmax(v, base);
  for (const auto& k : content.time_offset.keyframes()) {
    if (std::isfinite(k.value)) v = std::fmax(v, k.value);
  }
  return v;
}

}  // namespace

void Composition::add_component(EntityId layer, LayerComponent component) {
  switch (component.kind()) {
    case LayerComponentKind::Content:
      set_content(layer, std::move(*component.content()));
      return;
    case LayerComponentKind::LayerTransform:
      set_transform_effect(layer, std::move(*component.layer_transform()));
      return;
    case LayerComponentKind::DirectMask:
      add_effect(layer, Effect(std::move(*component.direct_mask())));
      return;
    case LayerComponentKind::Effect:
      add_effect(layer, std::move(*component.effect()));
      return;
    case LayerComponentKind::MotionBlur:
      set_motion_blur(layer, std::move(*component.motion_blur()));
      return;
  }
}

void Composition::set_content(EntityId layer, Content content) {
  if (PrecompositionContent* precomp = content.get_if<PrecompositionContent>()) {
    const LayerMetadata* metadata = get_layer(layer);
    const float v = positive_time_offset(*precomp);
    if (metadata != nullptr && v > 0.0f) {
      Property<float>& offset = precomp->time_offset;
      offset.set_base(offset.base() - v);
      for (std::size_t i = 0; i < offset.keyframes().size(); ++i) {
        offset.edit_keyframe(i, [&](auto& k) { k.value -= v; });
      }
      LayerMetadata moved = *metadata;
      moved.start_time += static_cast<double>(v);
      moved.duration = std::fmax(moved.duration - static_cast<double>(v), 0.0);
      set_layer(layer, std::move(moved));
    }
  }
  if (ComponentStack* stack = entity_manager.store.stack(layer)) {
    const auto it = std::find_if(stack->begin(), stack->end(),
                                 [](const LayerComponent& c) { return c.content() != nullptr; });
    if (it != stack->end()) {
      *it->content() = std::move(content);
    } else {
      stack->insert(stack->begin(), LayerComponent(std::move(content)));
    }
  }
  increment_local_version(layer, LocalVersionKind::Content);
}

void Composition::add_effect(EntityId layer, Effect effect) {
  if (effect.kind() == EffectKind::Particle) return;
  if (ComponentStack* stack = entity_manager.store.stack(layer)) {
    const std::size_t at = motion_blur_index(*stack);
    stack->insert(stack->begin() + static_cast<std::ptrdiff_t>(at), effect_entry(std::move(effect)));
  }
  increment_local_version(layer, LocalVersionKind::Layer);
}

void Composition::set_effects(EntityId layer, std::vector<Effect> effects) {
  if (ComponentStack* stack = entity_manager.store.stack(layer)) {
    std::erase_if(*stack, is_effect_like);
    std::size_t at = motion_blur_index(*stack);
    // Every entry given is kept: a particle effect read from an older
    // project survives a rewrite of the list (new ones are refused where
    // effects are added).
    for (Effect& effect : effects) {
      stack->insert(stack->begin() + static_cast<std::ptrdiff_t>(at++),
                    effect_entry(std::move(effect)));
    }
  }
  increment_local_version(layer, LocalVersionKind::Layer);
}

void Composition::upsert_effect(EntityId layer, Effect effect) {
  if (entity_manager.upsert_effect(layer, std::move(effect))) {
    increment_local_version(layer, LocalVersionKind::Layer);
  }
}

void Composition::remove_effect(EntityId layer, std::size_t effect_index) {
  ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return;
  std::size_t position = 0;
  for (auto it = stack->begin(); it != stack->end(); ++it) {
    if (!is_effect_like(*it)) continue;
    if (position++ == effect_index) {
      stack->erase(it);
      increment_local_version(layer, LocalVersionKind::Layer);
      return;
    }
  }
}

void Composition::remove_effect_variant(EntityId layer, const Effect& kind) {
  if (entity_manager.remove_effect_variant(layer, kind)) {
    increment_local_version(layer, LocalVersionKind::Layer);
  }
}

void Composition::remove_component(EntityId layer, std::uint8_t kind_code) {
  switch (kind_code) {
    case 0:
    case 1:
      return;
    case 2: {
      ComponentStack* stack = entity_manager.store.stack(layer);
      if (stack != nullptr && std::erase_if(*stack, [](const LayerComponent& c) {
                                return c.kind() == LayerComponentKind::DirectMask;
                              }) > 0) {
        increment_local_version(layer, LocalVersionKind::Effect);
      }
      return;
    }
    case 3:
      set_effects(layer, {});
      return;
    default:
      remove_motion_blur(layer);
      return;
  }
}

void Composition::set_motion_blur(EntityId layer, MotionBlurComponent motion_blur) {
  entity_manager.set_motion_blur(layer, std::move(motion_blur));
  increment_local_version(layer, LocalVersionKind::Layer);
}

void Composition::remove_motion_blur(EntityId layer) {
  if (entity_manager.remove_motion_blur(layer)) {
    increment_local_version(layer, LocalVersionKind::Layer);
  }
}

void Composition::set_transform_effect(EntityId layer, TransformEffect transform) {
  entity_manager.set_transform_effect(layer, std::move(transform));
  increment_local_version(layer, LocalVersionKind::Transform);
}

void Composition::set_transform(EntityId layer, const Transform& transform) {
  const auto [changed, names] = entity_manager.update_transform(layer, transform);
  if (!changed) return;
  for (const std::string& name : names) increment_property_version_for_change(layer, name);
  increment_local_version(layer, LocalVersionKind::Transform);
}

void Composition::set_component_stack(EntityId layer, ComponentStack stack) {
  entity_manager.store.components.insert_or_assign(layer, std::move(stack));
  increment_local_version(layer, LocalVersionKind::All);
}

void Composition::ensure_transform_effect(EntityId layer) {
  if (ComponentStack* stack = entity_manager.store.stack(layer)) {
    if (entity_manager.get_transform_effect(layer) != nullptr) return;
    for (auto it = stack->begin(); it != stack->end(); ++it) {
      const Effect* effect = it->effect();
      if (effect == nullptr || effect->kind() != EffectKind::Transform) continue;
      TransformEffect moved = *as_transform(*effect);
      stack->erase(it);
      quorble::core::add_component(*stack, LayerComponent(std::move(moved)));
      return;
    }
  }
  set_transform_effect(layer, migrate_from_legacy(LegacyTransformValues{}));
}

void Composition::remap_asset_id(std::uint64_t old_id, std::uint64_t new_id) {
  const std::string old_text = std::to_string(old_id);
  const std::string new_text = std::to_string(new_id);
  for (EntityId layer : all_entities()) {
    std::optional<Content> content = get_content_raw(layer);
    if (!content) continue;
    Property<std::string>* asset = nullptr;
    if (auto* image = content->get_if<ImageContent>()) asset = &image->asset_id;
    if (auto* video = content->get_if<VideoContent>()) asset = &video->asset_id;
    if (auto* audio = content->get_if<AudioContent>()) asset = &audio->asset_id;
    if (asset == nullptr || asset->base() != old_text) continue;
    asset->set_base(new_text);
    set_content(layer, std::move(*content));
  }
}

void Composition::remap_composition_id(std::uint32_t old_id, std::uint32_t new_id) {
  for (EntityId layer : all_entities()) {
    std::optional<Content> content = get_content_raw(layer);
    if (!content) continue;
    auto* precomp = content->get_if<PrecompositionContent>();
    if (precomp == nullptr || precomp->composition_id.base() != old_id) continue;
    precomp->composition_id.set_base(new_id);
    set_content(layer, std::move(*content));
  }
}

std::optional<Content> Composition::get_content_raw(EntityId layer) const {
  const Content* content = entity_manager.get_content(layer);
  if (content == nullptr) return std::nullopt;
  return *content;
}

std::optional<Shape> Composition::get_shape_cloned(EntityId layer) const {
  const Content* content = entity_manager.get_content(layer);
  const ShapeContent* shape = content != nullptr ? content->get_if<ShapeContent>() : nullptr;
  if (shape == nullptr) return std::nullopt;
  return shape->base_shape();
}

std::optional<MaskEffect> Composition::get_mask_effect(EntityId layer) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  const MaskEffect* mask = stack != nullptr ? find_effect<MaskEffect>(*stack, false) : nullptr;
  if (mask == nullptr) return std::nullopt;
  return *mask;
}

std::optional<BlendEffect> Composition::get_blend_effect(EntityId layer) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  const BlendEffect* blend = stack != nullptr ? find_effect<BlendEffect>(*stack, true) : nullptr;
  if (blend == nullptr) return std::nullopt;
  return *blend;
}

std::optional<MotionBlurComponent> Composition::get_motion_blur(EntityId layer) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  for (const LayerComponent& c : *stack) {
    if (const MotionBlurComponent* mb = c.motion_blur()) return *mb;
  }
  return std::nullopt;
}

std::optional<TransformEffect> Composition::get_transform_effect(EntityId layer) const {
  if (const TransformEffect* t = entity_manager.get_transform_effect(layer)) return *t;
  const ComponentStack* stack = entity_manager.store.stack(layer);
  const TransformEffect* t = stack != nullptr ? first_transform_effect(*stack) : nullptr;
  if (t == nullptr) return std::nullopt;
  return *t;
}

std::optional<Transform> Composition::get_transform_raw(EntityId layer) const {
  const TransformEffect* t = entity_manager.get_transform_effect(layer);
  if (t == nullptr) {
    const ComponentStack* stack = entity_manager.store.stack(layer);
    t = stack != nullptr ? first_transform_effect(*stack) : nullptr;
  }
  if (t == nullptr) return std::nullopt;
  const auto axis = [](const Vec3Property& v, Axis a, float Vec3::*component) {
    const auto& track = v.split_track(a);
    return v.is_split() && track ? track->base() : v.combined().base().*component;
  };
  Transform out;
  out.position_x = axis(t->position, Axis::X, &Vec3::x);
  out.position_y = axis(t->position, Axis::Y, &Vec3::y);
  out.rotation_radians = axis(t->rotation, Axis::Z, &Vec3::z) * 0.017453292f;
  out.scale_x = axis(t->scale, Axis::X, &Vec3::x);
  out.scale_y = axis(t->scale, Axis::Y, &Vec3::y);
  out.opacity = t->opacity.base();
  out.parent = get_parent(layer);
  return out;
}

}  // namespace quorble::core
