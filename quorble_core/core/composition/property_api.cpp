// Properties of a composition's layers named by text: addresses, effect
// scopes, stack-qualified names, value types, flags and the split state of
// transform vectors.

#include <charconv>
#include <string>

#include "core/base/text.h"
#include "core/components/effect/effect.h"
#include "core/composition/component_scan.h"
#include "core/composition/composition.h"
#include "core/property/path.h"
#include "core/property/vec3_property.h"

namespace quorble::core {
namespace {

bool property_api_is_effect_like(const LayerComponent& c) {
  return c.kind() == LayerComponentKind::DirectMask || c.kind() == LayerComponentKind::Effect;
}

// "[+]digits" without overflow.
std::optional<std::uint64_t> parse_index(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The vector a Transform effect or the layer transform holds under `field`;
// a Transform effect reads "Transform(effect).x" as "Transform.x".
const Vec3Property* find_vec3(const LayerComponent& c, std::string_view field) {
  const Vec3Property* found = nullptr;
  const auto take = [&](const Vec3Property& v) { found = &v; };
  if (c.kind() == LayerComponentKind::LayerTransform) {
    c.view_property_vec3(field, take);
  } else if (c.effect() != nullptr && c.effect()->kind() == EffectKind::Transform) {
    c.view_property_vec3(c.effect()->normalize_property_name(field), take);
  }
  return found;
}

}  // namespace

std::optional<std::size_t> Composition::effect_property_scope_index(EntityId layer,
                                                                    std::size_t effect_index) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  // Positions in the processing-effect list, counted without copying it.
  std::size_t position = 0;
  for (std::size_t i = 0; i < stack->size(); ++i) {
    if (!property_api_is_effect_like((*stack)[i])) continue;
    if (position++ != effect_index) continue;
    const std::string_view type = component_scope_name((*stack)[i]);
    std::size_t n = 0;
    for (std::size_t j = 0; j < i; ++j) {
      if (property_api_is_effect_like((*stack)[j]) && component_scope_name((*stack)[j]) == type) ++n;
    }
    return n;
  }
  return std::nullopt;
}

std::optional<std::string> Composition::effect_property_scope(EntityId layer,
                                                              std::size_t effect_index) const {
  const auto n = effect_property_scope_index(layer, effect_index);
  if (!n) return std::nullopt;
  const ComponentStack& stack = *entity_manager.store.stack(layer);
  std::size_t position = 0;
  for (const LayerComponent& c : stack) {
    if (!property_api_is_effect_like(c) || position++ != effect_index) continue;
    std::string scope(component_scope_name(c));
    scope += '[';
    scope += std::to_string(*n);
    scope += ']';
    return scope;
  }
  return std::nullopt;
}

std::optional<std::string> Composition::effect_property_expression_path(
    EntityId layer, std::size_t effect_index, std::string_view field) const {
  auto scope = effect_property_scope(layer, effect_index);
  if (!scope) return std::nullopt;
  *scope += '.';
  *scope += field;
  return scope;
}

std::optional<PropertyValueType> Composition::get_property_value_type(EntityId layer,
                                                                      std::string_view name) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  std::optional<PropertyValueType> type;
  scan_component_stack(*stack, name, [&](const LayerComponent& c, std::string_view field) {
    const auto metadata = c.get_property_metadata(field);
    if (metadata) type = metadata->value_type;
    return metadata.has_value();
  });
  return type;
}

std::string Composition::stack_property_name(EntityId layer, std::string_view name) const {
  const std::string own = require_property_address(layer, name).stack_property_name();
  if (get_property_value_type(layer, own)) return own;
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return own;

  const std::string_view trimmed = trim_white_space(name);
  std::optional<std::string_view> type_text;
  std::string_view field_text;
  std::optional<std::uint64_t> requested;
  if (const std::size_t dot = trimmed.find('.'); dot != std::string_view::npos) {
    std::string_view scope = trimmed.substr(0, dot);
    field_text = trimmed.substr(dot + 1);
    type_text = scope;
    const std::size_t open = scope.rfind('[');
    if (scope.ends_with(']') && open != std::string_view::npos) {
      if (const auto index = parse_index(scope.substr(open + 1, scope.size() - open - 2))) {
        requested = index;
        type_text = scope.substr(0, open);
      }
    }
  }
  bool scope_matches = false;
  if (type_text) {
    for (const LayerComponent& c : *stack) {
      if (c.effect() != nullptr &&
          ascii_equal_ignore_case(c.effect()->static_data().type_name, *type_text)) {
        scope_matches = true;
        break;
      }
    }
  }
  const std::uint64_t target = requested.value_or(0);
  const std::string_view looked_up = scope_matches ? field_text : trimmed;

  std::optional<std::string> candidate;
  std::size_t candidates = 0;
  std::vector<std::pair<std::string_view, std::uint64_t>> counts;
  for (const LayerComponent& c : *stack) {
    const Effect* effect = c.effect();
    if (effect == nullptr) continue;
    const std::string_view type = effect->static_data().type_name;
    std::uint64_t k = 0;
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == type; });
    if (it == counts.end()) {
      counts.emplace_back(type, 1);
    } else {
      k = it->second++;
    }
    if (scope_matches && (!ascii_equal_ignore_case(type, *type_text) || k != target)) continue;
    if (!effect->get_property_metadata(looked_up)) continue;
    if (++candidates > 1) break;
    std::string text(type);
    if (k != 0 || type == kTransformEffectTypeName) {
      text += '[';
      text += std::to_string(k);
      text += "].";
    } else {
      text += '.';
    }
    text += looked_up;
    candidate = std::move(text);
  }
  return candidates == 1 ? *candidate : own;
}

std::pair<std::string, PropertyValueType> Composition::get_property_base_name_and_type(
    EntityId layer, std::string_view name) const {
  if (const auto type = get_property_value_type(layer, name)) return {std::string(name), *type};
  static constexpr std::string_view kSuffixes[] = {".x", ".y", ".z", "_x", "_y", "_z", ".r",
                                                   ".g", ".b", ".a", "_r", "_g", "_b", "_a"};
  for (std::string_view suffix : kSuffixes) {
    if (!name.ends_with(suffix)) continue;
    const std::string_view base = name.substr(0, name.size() - 2);
    if (const auto type = get_property_value_type(layer, base)) return {std::string(base), *type};
    break;
  }
  return {std::string(name), PropertyValueType::Float};
}

bool Composition::is_property_true(EntityId layer, std::string_view name) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  std::optional<float> value;
  scan_component_stack(*stack, name, [&](const LayerComponent& c, std::string_view field) {
    value = c.get_property(field);
    return value.has_value();
  });
  return value && *value >= 0.5f;
}

bool Composition::is_dimension_split(EntityId layer, std::string_view name) const {
  const ScopeSplit split = split_transform_scope(name);
  std::string_view rest = split.rest;
  if (rest.ends_with("_x") || rest.ends_with("_y") || rest.ends_with("_z")) {
    rest.remove_suffix(2);
  }
  if (rest != "scale" && rest != "anchor_point" && rest != "position" && rest != "rotation") {
    return false;
  }
  return is_dimension_split_for_scope(layer, split.scope.value_or(kLayerTransformTypeName), rest);
}

bool Composition::is_dimension_split_for_scope(EntityId layer,
                                               std::optional<std::string_view> scope,
                                               std::string_view base) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  std::string full(scope.value_or(kLayerTransformTypeName));
  full += '.';
  full += base;
  const EntityPropertyKey key{layer, PropertyId::from_str(full)};
  const std::uint64_t now = version_tracker.global_version();

  auto& memo = evaluator.property_locations;
  if (const auto it = memo.find(key); it != memo.end()) {
    const PropertyLocation& at = it->second;
    if (at.global_version == now && at.component_index < stack->size()) {
      if (const Vec3Property* v = find_vec3((*stack)[at.component_index], at.field)) {
        return v->is_split();
      }
    }
    memo.erase(it);
  }
  const Vec3Property* found = nullptr;
  const auto claim = scan_component_stack(*stack, full, [&](const LayerComponent& c,
                                                            std::string_view field) {
    found = find_vec3(c, field);
    return found != nullptr;
  });
  if (claim) {
    memo.insert_or_assign(key, PropertyLocation{now, claim->index, std::string(claim->field)});
    return found->is_split();
  }
  for (const LayerComponent& c : *stack) {
    if (const Vec3Property* v = find_vec3(c, full)) return v->is_split();
  }
  return false;
}

}  // namespace quorble::core
