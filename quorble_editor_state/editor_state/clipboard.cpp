#include "editor_state/clipboard.h"

#include <cmath>
#include <limits>

#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"

namespace quorble::editor_state {

namespace {

const core::ComponentStack* stack_of(const core::Composition& composition, core::EntityId entity) {
  return composition.entity_manager.store.stack(entity);
}

bool is_effect_list_entry(const core::LayerComponent& component) {
  return component.kind() == core::LayerComponentKind::Effect ||
         component.kind() == core::LayerComponentKind::DirectMask;
}

// A key ending in "." or "[" matches the addresses it begins; a bare key
// matches itself and what continues it with "." or "[".
bool key_matches(std::string_view key, std::string_view address) {
  if (key.empty()) return false;
  const char last = key.back();
  if (last == '.' || last == '[') return address.starts_with(key);
  if (!address.starts_with(key)) return false;
  if (address.size() == key.size()) return true;
  const char next = address[key.size()];
  return next == '.' || next == '[';
}

// Which of the layer's expression addresses belong to one component.
struct ComponentAddresses {
  std::vector<std::string> keys;
  // The layer transform: the field names as the composition reports them
  // ("opacity", "position_x").
  bool transform_fields = false;
  // An effect with a scope ("Blur[1]"): bracketed addresses of its type
  // belong to it only under that scope, not to its namesakes.
  std::string effect_type;
  std::optional<std::string> effect_scope;

  bool matches(std::string_view address) const;
};

bool is_reported_transform_field(std::string_view address) {
  if (address == "opacity" || address == "lock_scale") return true;
  for (std::string_view field : {"position", "rotation", "scale", "anchor_point"}) {
    if (!address.starts_with(field)) continue;
    const std::string_view rest = address.substr(field.size());
    if (rest.empty() || rest == "_x" || rest == "_y" || rest == "_z") return true;
  }
  return false;
}

bool ComponentAddresses::matches(std::string_view address) const {
  if (transform_fields && is_reported_transform_field(address)) return true;
  if (effect_scope && address.size() > effect_type.size() && address.starts_with(effect_type) &&
      address[effect_type.size()] == '[') {
    return address == *effect_scope || (address.starts_with(*effect_scope) && address.size() > effect_scope->size() &&
                                        address[effect_scope->size()] == '.');
  }
  for (const std::string& key : keys) {
    if (key_matches(key, address)) return true;
  }
  return false;
}

ComponentAddresses component_addresses(const core::Composition& composition, core::EntityId entity,
                                       const core::LayerComponent& component,
                                       std::optional<std::size_t> effect_index) {
  ComponentAddresses out;
  switch (component.kind()) {
    case core::LayerComponentKind::LayerTransform:
      out.keys = {"LayerTransform.", "TransformEffect.", "Transform."};
      out.transform_fields = true;
      break;
    case core::LayerComponentKind::MotionBlur:
      out.keys = {"MotionBlur."};
      break;
    case core::LayerComponentKind::Content:
      if (const core::Content* content = component.content()) {
        for (const core::PropertyInfo& info : content->animatable_properties()) out.keys.emplace_back(info.name);
      }
      break;
    case core::LayerComponentKind::Effect:
    case core::LayerComponentKind::DirectMask: {
      if (!effect_index) break;
      const auto effects = composition.resolved_processing_effects_at(entity, composition.current_time);
      if (!effects || *effect_index >= effects->size()) break;
      out.effect_type = std::string((*effects)[*effect_index].static_data().type_name);
      out.keys = {out.effect_type + ".", out.effect_type + "[", out.effect_type};
      if (auto scope = composition.effect_property_scope(entity, *effect_index)) {
        out.keys.push_back(*scope + ".");
        out.effect_scope = std::move(*scope);
      }
      break;
    }
  }
  return out;
}

}  // namespace

std::map<std::string, std::string> collect_component_expressions(const core::Composition& composition,
                                                                 core::EntityId entity,
                                                                 const core::LayerComponent& component,
                                                                 std::optional<std::size_t> effect_index) {
  std::map<std::string, std::string> out;
  const std::map<std::string, std::string> all = composition.collect_all_expressions(entity);
  if (all.empty()) return out;
  const ComponentAddresses addresses = component_addresses(composition, entity, component, effect_index);
  for (const auto& [address, expression] : all) {
    if (addresses.matches(address)) out.emplace(address, expression);
  }
  return out;
}

std::optional<std::size_t> effect_list_index_for_stack_index(const core::Composition& composition,
                                                             core::EntityId entity, std::size_t stack_index) {
  const core::ComponentStack* stack = stack_of(composition, entity);
  if (stack == nullptr || stack_index >= stack->size() || !is_effect_list_entry((*stack)[stack_index])) {
    return std::nullopt;
  }
  std::size_t before = 0;
  for (std::size_t i = 0; i < stack_index; ++i) before += is_effect_list_entry((*stack)[i]) ? 1 : 0;
  return before;
}

command::LayerClipboardData Clipboard::layer_data_from_entity(const core::Composition& composition,
                                                              core::EntityId entity) {
  const core::Store& store = composition.entity_manager.store;
  command::LayerClipboardData data;
  if (const core::Entity* record = store.entities.get(entity)) data.name = record->name;
  data.transform = composition.get_transform_effect(entity);
  data.content = composition.get_content_raw(entity);
  if (auto effects = composition.resolved_processing_effects_at(entity, composition.current_time)) {
    data.effects = std::move(*effects);
  }
  data.expressions = composition.collect_all_expressions(entity);
  if (const core::ComponentStack* stack = store.stack(entity)) data.components = *stack;
  if (const core::LayerMetadata* metadata = store.layer_metadata(entity)) data.metadata = *metadata;
  return data;
}

void Clipboard::copy_layers(const core::Composition& composition, const std::vector<core::EntityId>& entities) {
  if (entities.empty()) return;
  double earliest = std::numeric_limits<double>::infinity();
  for (core::EntityId entity : entities) {
    if (const core::LayerMetadata* metadata = composition.entity_manager.store.layer_metadata(entity)) {
      earliest = std::fmin(earliest, metadata->start_time);
    }
  }
  if (!std::isfinite(earliest)) earliest = 0.0;
  if (entities.size() == 1) {
    content = clipboard_content::Layer{layer_data_from_entity(composition, entities.front())};
  } else {
    clipboard_content::Layers layers;
    layers.layers.reserve(entities.size());
    for (core::EntityId entity : entities) layers.layers.push_back(layer_data_from_entity(composition, entity));
    content = std::move(layers);
  }
  source_entities = entities;
  layers_origin_time = earliest;
  keyframe_origin_time.reset();
}

bool Clipboard::copy_components(const core::Composition& composition, core::EntityId entity,
                                const std::vector<ComponentCopyItem>& items) {
  if (items.empty()) return false;
  clipboard_content::Components copied;
  copied.components.reserve(items.size());
  for (const ComponentCopyItem& item : items) {
    if (item.component == nullptr) continue;
    const std::optional<std::size_t> effect_index =
        item.effect_index ? item.effect_index
                          : effect_list_index_for_stack_index(composition, entity, item.stack_index);
    command::ComponentClipboardData data{
        effect_index ? std::optional<std::uint64_t>(*effect_index) : std::nullopt, *item.component,
        collect_component_expressions(composition, entity, *item.component, effect_index)};
    copied.components.push_back(std::move(data));
  }
  content = std::move(copied);
  source_entities = {entity};
  keyframe_origin_time.reset();
  return true;
}

bool Clipboard::copy_component_at(const core::Composition& composition, core::EntityId entity,
                                  std::size_t stack_index) {
  const core::ComponentStack* stack = stack_of(composition, entity);
  if (stack == nullptr || stack_index >= stack->size()) return false;
  return copy_components(composition, entity,
                         {{&(*stack)[stack_index], stack_index,
                           effect_list_index_for_stack_index(composition, entity, stack_index)}});
}

bool Clipboard::copy_all_effect_components(const core::Composition& composition, core::EntityId entity) {
  const core::ComponentStack* stack = stack_of(composition, entity);
  if (stack == nullptr) return false;
  std::vector<ComponentCopyItem> items;
  std::size_t effect_index = 0;
  for (std::size_t i = 0; i < stack->size(); ++i) {
    const core::LayerComponent& component = (*stack)[i];
    if (component.kind() == core::LayerComponentKind::Effect) items.push_back({&component, i, effect_index});
    if (is_effect_list_entry(component)) ++effect_index;
  }
  return copy_components(composition, entity, items);
}

void Clipboard::copy_keyframes(std::vector<MotionPresetTrack> tracks, double origin_time,
                               std::vector<core::EntityId> sources) {
  content = clipboard_content::Keyframes{std::move(tracks)};
  source_entities = std::move(sources);
  keyframe_origin_time = origin_time;
}

void Clipboard::replace_content(ClipboardContent new_content, std::vector<core::EntityId> sources) {
  content = std::move(new_content);
  source_entities = std::move(sources);
  keyframe_origin_time.reset();
}

void Clipboard::clear() { *this = Clipboard{}; }

std::optional<std::vector<command::LayerClipboardData>> Clipboard::layer_clipboard_entries() const {
  if (!content) return std::nullopt;
  if (const auto* one = std::get_if<clipboard_content::Layer>(&*content)) {
    return std::vector<command::LayerClipboardData>{one->layer};
  }
  if (const auto* many = std::get_if<clipboard_content::Layers>(&*content)) return many->layers;
  return std::nullopt;
}

}  // namespace quorble::editor_state
