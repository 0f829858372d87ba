// Reads and writes of one property of a layer named by text. The component
// scan decides which stack entry a name belongs to; every write records
// itself with the kind of the entry written.

#include <cmath>
#include "core/components/effect/effect.h"
#include "core/composition/component_scan.h"
#include "core/composition/composition.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/property_cache_version.h"

namespace quorble::core {
namespace {

constexpr std::string_view kPropertyAccessTransformEffectScope = "Transform(effect).";

// A Transform effect knows its fields as "Transform.x", not "Transform(effect).x".
std::string local_name_for(const LayerComponent& c, std::string_view field) {
  if (c.effect() != nullptr && field.starts_with(kPropertyAccessTransformEffectScope)) {
    return c.effect()->normalize_property_name(field);
  }
  return std::string(field);
}

template <class P>
bool run_access(LayerComponent& c, std::string_view field, FunctionRef<void(P&)> fn) {
  if constexpr (std::is_same_v<P, Property<float>>) {
    return c.access_property_f32(field, fn);
  } else if constexpr (std::is_same_v<P, Property<bool>>) {
    return c.access_property_bool(field, fn);
  } else if constexpr (std::is_same_v<P, Property<Vec2>>) {
    return c.access_property_vec2(field, fn);
  } else if constexpr (std::is_same_v<P, Vec3Property>) {
    return c.access_property_vec3(field, fn);
  } else if constexpr (std::is_same_v<P, Property<Color>>) {
    return c.access_property_color(field, fn);
  } else if constexpr (std::is_same_v<P, Property<ColorValue>>) {
    return c.access_property_color_value(field, fn);
  } else {
    return c.access_property_string(field, fn);
  }
}

}  // namespace

std::optional<Composition::MetadataClaim> Composition::claim_by_metadata(
    EntityId layer, std::string_view name) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  PropertyValueType type = PropertyValueType::Other;
  const auto claim = scan_component_stack(*stack, name, [&](const LayerComponent& c,
                                                            std::string_view field) {
    const auto metadata = c.get_property_metadata(field);
    if (metadata) type = metadata->value_type;
    return metadata.has_value();
  });
  if (!claim) return std::nullopt;
  return MetadataClaim{claim->index, std::string(claim->field), type};
}

template <class P>
void Composition::access_typed(EntityId layer, std::string_view name, PropertyValueType type,
                               FunctionRef<void(P&)> fn) {
  const auto claim = claim_by_metadata(layer, name);
  if (claim && claim->type == type) {
    LayerComponent& c = (*entity_manager.store.stack(layer))[claim->index];
    if (run_access<P>(c, local_name_for(c, claim->field), fn)) {
      increment_local_version(layer, version_kind_of(c));
      if constexpr (std::is_same_v<P, Property<ColorValue>>) invalidate_property_evaluation_caches();
    }
    return;
  }
  if constexpr (!std::is_same_v<P, Property<float>>) {
    return;
  } else {
    // A transform field no component serves as a number: make the layer
    // transform and try the whole name on the stack.
    if (!is_transform_property_name(name) || name.starts_with(kPropertyAccessTransformEffectScope)) return;
    ensure_transform_effect(layer);
    ComponentStack* stack = entity_manager.store.stack(layer);
    if (stack == nullptr) return;
    for (LayerComponent& c : *stack) {
      const bool guarded = (name.starts_with("LayerTransform.") || name.starts_with("Transform.") ||
                            name.starts_with("TransformEffect.")) &&
                           c.kind() != LayerComponentKind::LayerTransform;
      if (guarded) continue;
      const auto metadata = c.get_property_metadata(name);
      if (!metadata) continue;
      if (metadata->value_type == PropertyValueType::Float && c.access_property_f32(name, fn)) {
        increment_local_version(layer, LocalVersionKind::Transform);
      }
      return;
    }
  }
}

void Composition::access_float_property_by_name(EntityId layer, std::string_view name,
                                                FunctionRef<void(Property<float>&)> fn) {
  if (entity_manager.store.stack(layer) == nullptr) return;
  access_typed<Property<float>>(layer, name, PropertyValueType::Float, fn);
}
void Composition::access_bool_property_by_name(EntityId layer, std::string_view name,
                                               FunctionRef<void(Property<bool>&)> fn) {
  access_typed<Property<bool>>(layer, name, PropertyValueType::Bool, fn);
}
void Composition::access_vec2_property_by_name(EntityId layer, std::string_view name,
                                               FunctionRef<void(Property<Vec2>&)> fn) {
  access_typed<Property<Vec2>>(layer, name, PropertyValueType::Vec2, fn);
}
void Composition::access_vec3_property_by_name(EntityId layer, std::string_view name,
                                               FunctionRef<void(Vec3Property&)> fn) {
  access_typed<Vec3Property>(layer, name, PropertyValueType::Vec3, fn);
}
void Composition::access_color_property_by_name(EntityId layer, std::string_view name,
                                                FunctionRef<void(Property<Color>&)> fn) {
  access_typed<Property<Color>>(layer, name, PropertyValueType::Color, fn);
}
void Composition::access_color_value_property_by_name(
    EntityId layer, std::string_view name, FunctionRef<void(Property<ColorValue>&)> fn) {
  access_typed<Property<ColorValue>>(layer, name, PropertyValueType::ColorValue, fn);
}
void Composition::access_string_property_by_name(EntityId layer, std::string_view name,
                                                 FunctionRef<void(Property<std::string>&)> fn) {
  access_typed<Property<std::string>>(layer, name, PropertyValueType::String, fn);
}

std::optional<PropertyValue> Composition::get_property_unified(EntityId layer,
                                                               std::string_view name) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  std::optional<PropertyValue> value;
  scan_component_stack(*stack, name, [&](const LayerComponent& c, std::string_view field) {
    value = c.get_property_unified(local_name_for(c, field));
    return value.has_value();
  });
  return value;
}

void Composition::set_property_unified_by_name(EntityId layer, std::string_view name,
                                               PropertyValue value) {
  if (is_transform_property_name(name) && !name.starts_with(kPropertyAccessTransformEffectScope)) {
    ensure_transform_effect(layer);
  }
  const auto claim = claim_by_metadata(layer, name);
  if (!claim) return;
  LayerComponent& c = (*entity_manager.store.stack(layer))[claim->index];
  c.set_property_unified(local_name_for(c, claim->field), std::move(value));
  increment_local_version_for_value_change(layer, version_kind_of(c));
}

tl::expected<void, CompositionError> Composition::apply_property_value_by_name(
    EntityId layer, std::string_view name, PropertyValue value, double time) {
  // Checked before anything is touched: an unanimated property would
  // otherwise take the value as its base whatever the time.
  if (!std::isfinite(time)) return tl::unexpected(CompositionError{"Keyframe time must be finite"});
  if (is_transform_property_name(name) && !name.starts_with(kPropertyAccessTransformEffectScope)) {
    ensure_transform_effect(layer);
  }
  const auto claim = claim_by_metadata(layer, name);
  if (!claim) return {};
  LayerComponent& c = (*entity_manager.store.stack(layer))[claim->index];
  c.apply_property_value(local_name_for(c, claim->field), std::move(value), time);
  increment_local_version_for_value_change(layer, version_kind_of(c));
  return {};
}

tl::expected<void, CompositionError> Composition::apply_property_value_by_address(
    const PropertyAddress& address, PropertyValue value, double time) {
  return apply_property_value_by_name(address.entity, address.stack_property_name(),
                                      std::move(value), time);
}

void Composition::set_computed_value_string(EntityId layer, std::string_view name,
                                            std::string text) const {
  const PropertyId property = PropertyId::from_str(name);
  const std::uint64_t version =
      property_cache_version_with_id(version_tracker, evaluator, layer, name, property);
  const PropertyCacheKey key{layer, property, time_key(current_time), version, false};
  evaluator.property_cache.string_results.insert_or_assign(key, std::move(text));
}

}  // namespace quorble::core
