#include "core/composition/entity_manager.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/motion_blur.h"

namespace quorble::core {
namespace {

// Index of the first entry satisfying `pred`, or the stack's size.
template <class Pred>
std::size_t first_index(const ComponentStack& stack, Pred pred) {
  return static_cast<std::size_t>(std::find_if(stack.begin(), stack.end(), pred) - stack.begin());
}

bool is_motion_blur(const LayerComponent& c) { return c.kind() == LayerComponentKind::MotionBlur; }

void insert_before_motion_blur(ComponentStack& stack, LayerComponent component) {
  const std::size_t at = first_index(stack, is_motion_blur);
  stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(at), std::move(component));
}

bool same_effect_kind(const LayerComponent& c, const Effect& effect) {
  return c.effect() != nullptr && c.effect()->kind() == effect.kind();
}

}  // namespace

LayerMetadata new_layer_metadata() {
  LayerMetadata m;
  m.name = "Layer";
  m.start_time = 0.0;
  m.duration = 5.0;
  m.motion_blur_samples = 8;
  return m;
}

const Content* EntityManager::get_content(EntityId layer) const {
  const ComponentStack* stack = store.stack(layer);
  if (stack == nullptr) return nullptr;
  for (const LayerComponent& c : *stack) {
    if (const Content* content = c.content()) return content;
  }
  return nullptr;
}

EntityId EntityManager::create_entity(std::string name, std::vector<EntityId>& layer_order) {
  auto entity = Entity::create(std::move(name));
  if (!entity) {
    spdlog::error("layer not created: {}", entity.error().message);
    return EntityId::null();
  }
  const EntityId id = store.insert_entity(std::move(*entity));
  if (id.is_null()) return id;
  // The metadata carries the entity's name from the start: a layer whose two
  // names differ shows one name to readers of its metadata and another to
  // expressions, and a later rename would rewrite references to the wrong one.
  LayerMetadata metadata = new_layer_metadata();
  metadata.name = store.entities.get(id)->name;
  store.metadata.insert_or_assign(id, std::move(metadata));
  ComponentStack stack;
  stack.reserve(3);
  stack.emplace_back(Content(ShapeContent{}));
  stack.emplace_back(TransformEffect{});
  stack.emplace_back(Effect(BlendEffect{}));
  store.components.insert_or_assign(id, std::move(stack));
  layer_order.insert(layer_order.begin(), id);
  return id;
}

bool EntityManager::upsert_effect(EntityId layer, Effect effect) {
  ComponentStack* stack = store.stack(layer);
  if (stack == nullptr) return false;
  if (DirectMaskEffect* mask = effect.get_if<DirectMaskEffect>()) {
    LayerComponent entry(std::move(*mask));
    const std::size_t at = first_index(
        *stack, [](const LayerComponent& c) { return c.kind() == LayerComponentKind::DirectMask; });
    if (at < stack->size()) {
      (*stack)[at] = std::move(entry);
    } else {
      insert_before_motion_blur(*stack, std::move(entry));
    }
    return true;
  }
  const std::size_t at =
      first_index(*stack, [&](const LayerComponent& c) { return same_effect_kind(c, effect); });
  // The metadata mirror reads the stored copy, so the effect moves in first.
  LayerComponent entry(std::move(effect));
  if (at < stack->size()) {
    (*stack)[at] = std::move(entry);
    sync_layer_props(layer, *(*stack)[at].effect(), false);
  } else {
    const std::size_t mb = first_index(*stack, is_motion_blur);
    stack->insert(stack->begin() + static_cast<std::ptrdiff_t>(mb), std::move(entry));
    sync_layer_props(layer, *(*stack)[mb].effect(), false);
  }
  return true;
}

void EntityManager::sync_layer_props(EntityId layer, const Effect& effect, bool removing) {
  LayerMetadata* metadata = store.layer_metadata(layer);
  if (metadata == nullptr) return;
  if (const MaskEffect* mask = effect.get_if<MaskEffect>()) {
    if (removing) {
      metadata->mask_layer.reset();
    } else {
      metadata->mask_layer = mask->source.base().layer;
      metadata->mask_mode = mask->mode.base();
    }
  } else if (const BlendEffect* blend = effect.get_if<BlendEffect>()) {
    metadata->blend_mode = removing ? BlendMode::Normal : blend->mode.base();
  }
}

void EntityManager::set_motion_blur(EntityId layer, MotionBlurComponent motion_blur) {
  const std::uint32_t samples = motion_blur.samples.base();
  const float shutter_angle = motion_blur.shutter_angle.base();
  if (ComponentStack* stack = store.stack(layer)) {
    const std::size_t at = first_index(*stack, is_motion_blur);
    if (at < stack->size()) {
      (*stack)[at] = LayerComponent(std::move(motion_blur));
    } else {
      stack->emplace_back(std::move(motion_blur));
    }
  }
  if (LayerMetadata* metadata = store.layer_metadata(layer)) {
    metadata->motion_blur_enabled = true;
    metadata->motion_blur_samples = samples;
    metadata->motion_blur_shutter_angle = shutter_angle;
  }
}

bool EntityManager::remove_motion_blur(EntityId layer) {
  ComponentStack* stack = store.stack(layer);
  if (stack == nullptr || std::erase_if(*stack, is_motion_blur) == 0) return false;
  if (LayerMetadata* metadata = store.layer_metadata(layer)) metadata->motion_blur_enabled = false;
  return true;
}

bool EntityManager::remove_effect_variant(EntityId layer, const Effect& kind) {
  ComponentStack* stack = store.stack(layer);
  if (stack == nullptr) return false;
  std::size_t removed = 0;
  if (kind.kind() == EffectKind::DirectMask) {
    removed = std::erase_if(
        *stack, [](const LayerComponent& c) { return c.kind() == LayerComponentKind::DirectMask; });
  } else {
    removed =
        std::erase_if(*stack, [&](const LayerComponent& c) { return same_effect_kind(c, kind); });
  }
  if (removed == 0) return false;
  sync_layer_props(layer, kind, true);
  return true;
}

std::pair<bool, std::vector<std::string>> EntityManager::update_transform(
    EntityId layer, const Transform& t) {
  ComponentStack* stack = store.stack(layer);
  if (stack == nullptr) return {false, {}};
  const float values[] = {t.position_x, t.position_y, t.rotation_radians, t.scale_x, t.scale_y, t.opacity};
  if (!std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); })) {
    return {false, {}};
  }
  const float degrees = t.rotation_radians * 57.29578f;
  if (!std::isfinite(degrees)) return {false, {}};

  const std::size_t at = first_index(
      *stack, [](const LayerComponent& c) { return c.kind() == LayerComponentKind::LayerTransform; });
  if (at == stack->size()) {
    LegacyTransformValues legacy;
    legacy.lock_scale = true;
    legacy.position = Vec3{t.position_x, t.position_y, 0.0f};
    legacy.rotation = Vec3{0.0f, 0.0f, degrees};
    legacy.scale = Vec3{t.scale_x, t.scale_y, 1.0f};
    legacy.anchor_point = Vec3{};
    legacy.opacity = t.opacity;
    const std::size_t first_non_content = first_index(
        *stack, [](const LayerComponent& c) { return c.kind() != LayerComponentKind::Content; });
    const std::size_t insert_at =
        stack->empty() ? 0 : (first_non_content < stack->size() ? first_non_content : 1);
    stack->insert(stack->begin() + static_cast<std::ptrdiff_t>(insert_at),
                  LayerComponent(migrate_from_legacy(legacy)));
    return {true,
            {"position_x", "position_y", "rotation_z", "scale_x", "scale_y", "opacity"}};
  }

  TransformEffect& transform = *(*stack)[at].layer_transform();
  std::vector<std::string> changed;
  const auto update_axis = [&](Vec3Property& vector, Axis axis, float value, const char* name) {
    float Vec3::*component = axis == Axis::X ? &Vec3::x : axis == Axis::Y ? &Vec3::y : &Vec3::z;
    std::optional<Property<float>>& track = vector.split_track(axis);
    Vec3 combined = vector.combined().base();
    const float current = vector.is_split() && track ? track->base() : combined.*component;
    if (!(std::fabs(current - value) > 1e-6f)) return;
    combined.*component = value;
    vector.combined().set_base(combined);
    if (track) track->set_base(value);
    changed.emplace_back(name);
  };
  update_axis(transform.position, Axis::X, t.position_x, "position_x");
  update_axis(transform.position, Axis::Y, t.position_y, "position_y");
  update_axis(transform.rotation, Axis::Z, degrees, "rotation_z");
  update_axis(transform.scale, Axis::X, t.scale_x, "scale_x");
  update_axis(transform.scale, Axis::Y, t.scale_y, "scale_y");
  if (std::fabs(transform.opacity.base() - t.opacity) > 1e-6f) {
    transform.opacity.set_base(t.opacity);
    changed.emplace_back("opacity");
  }
  const bool any = !changed.empty();
  return {any, std::move(changed)};
}

std::optional<EntityId> EntityManager::find_entity_by_name(std::string_view name) const {
  std::optional<EntityId> found;
  store.entities.for_each([&](EntityId id, const Entity& entity) {
    if (!found && entity.name == name) found = id;
  });
  return found;
}

const TransformEffect* EntityManager::get_transform_effect(EntityId layer) const {
  const ComponentStack* stack = store.stack(layer);
  if (stack == nullptr) return nullptr;
  for (const LayerComponent& c : *stack) {
    if (const TransformEffect* t = c.layer_transform()) return t;
  }
  return nullptr;
}

void EntityManager::set_transform_effect(EntityId layer, TransformEffect transform) {
  ComponentStack* stack = store.stack(layer);
  if (stack == nullptr) return;
  for (LayerComponent& c : *stack) {
    if (TransformEffect* t = c.layer_transform()) {
      *t = std::move(transform);
      return;
    }
  }
  add_component(*stack, LayerComponent(std::move(transform)));
}

}  // namespace quorble::core
