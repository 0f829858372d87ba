// Keyframes of a layer's properties named by text: listing, setting,
// removing, moving and editing one scalar track in place.

#include <algorithm>

#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/composition/component_scan.h"
#include "core/composition/composition.h"

namespace quorble::core {
namespace {

// Suffixes under which a descriptor's keyframes are listed.
std::vector<std::string_view> channel_suffixes(const ComponentPropertyInfo& info, bool split,
                                               bool is_3d) {
  if (info.kind == EditorKind::Vec3) {
    const bool z_only = info.params.axes_3d_only;
    if (!split) return {!is_3d && z_only ? "_z" : ""};
    if (is_3d) return {"_x", "_y", "_z"};
    if (z_only) return {"_z"};
    return {"_x", "_y"};
  }
  if (info.kind == EditorKind::Vec2Split) {
    if (split) return {"_x", "_y"};
    return {""};
  }
  return {""};
}

}  // namespace

std::optional<std::vector<Keyframe>> Composition::get_keyframes(EntityId layer,
                                                                 std::string_view name) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  std::optional<std::vector<Keyframe>> found;
  scan_component_stack(*stack, name, [&](const LayerComponent& c, std::string_view field) {
    found = c.get_keyframes(field);
    return found.has_value();
  });
  return found;
}

bool Composition::has_keyframes(EntityId layer, std::string_view name) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  return scan_component_stack(*stack, name, [](const LayerComponent& c, std::string_view field) {
           return c.has_keyframes(field);
         }).has_value();
}

void Composition::apply_keyframe_address_internal(const PropertyAddress& address,
                                                  const Keyframe& keyframe) {
  const std::string name = address.stack_property_name();
  const EntityId layer = address.entity;
  const bool before = has_keyframes(layer, name);
  const auto claim = claim_by_metadata(layer, name);
  if (!claim) return;
  (*entity_manager.store.stack(layer))[claim->index].apply_keyframe(claim->field, keyframe);
  increment_property_version_for_address(address);
  if (has_keyframes(layer, name) != before) ++animated_properties_version;
}

void Composition::remove_keyframe_address(const PropertyAddress& address, double time) {
  const std::string name = address.stack_property_name();
  const EntityId layer = address.entity;
  const bool before = has_keyframes(layer, name);
  const auto claim = claim_by_metadata(layer, name);
  if (!claim) return;
  (*entity_manager.store.stack(layer))[claim->index].remove_keyframe(claim->field, time);
  increment_property_version_for_address(address);
  if (has_keyframes(layer, name) != before) ++animated_properties_version;
}

std::vector<std::pair<std::string, std::vector<Keyframe>>> Composition::collect_all_keyframes(
    EntityId layer) const {
  std::vector<std::pair<std::string, std::vector<Keyframe>>> listing;
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return listing;
  const LayerMetadata* metadata = get_layer(layer);
  const bool is_3d = metadata != nullptr && metadata->is_3d_layer;

  const auto list_records = [&](const LayerComponent& c,
                                std::span<const ComponentPropertyInfo> records,
                                const std::string& prefix, bool skip_empty_vectors) {
    for (const ComponentPropertyInfo& info : records) {
      const bool split =
          c.get_property_bool(std::string(info.name) + ".is_split").value_or(false);
      for (std::string_view suffix : channel_suffixes(info, split, is_3d)) {
        std::string name = prefix;
        name += info.name;
        name += suffix;
        auto keyframes = get_keyframes(layer, name);
        if (!keyframes) continue;
        if (skip_empty_vectors && info.kind == EditorKind::Vec3 && keyframes->empty()) continue;
        listing.emplace_back(std::move(name), std::move(*keyframes));
      }
    }
  };

  std::vector<std::pair<std::string_view, std::size_t>> counts;
  for (const LayerComponent& c : *stack) {
    if (const Content* content = c.content()) {
      for (const PropertyInfo& info : content_property_infos(content->kind())) {
        if (auto keyframes = content->get_keyframes(info.name)) {
          listing.emplace_back(std::string(info.name), std::move(*keyframes));
        }
      }
    } else if (c.layer_transform() != nullptr) {
      list_records(c, layer_transform_property_infos(), "LayerTransform.", true);
    } else if (const Effect* effect = c.effect()) {
      const std::string_view type = effect->static_data().type_name;
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == type; });
      if (it == counts.end()) it = counts.insert(counts.end(), {type, 0});
      const std::string prefix = std::string(type) + "[" + std::to_string(it->second++) + "].";
      list_records(c, effect->properties(), prefix, false);
    }
  }
  return listing;
}

void Composition::shift_all_keyframes(EntityId layer, double offset) {
  for (const auto& [name, keyframes] : collect_all_keyframes(layer)) {
    ComponentStack* stack = entity_manager.store.stack(layer);
    if (stack == nullptr) return;
    const auto claim = scan_component_stack(*stack, name, [](const LayerComponent& c,
                                                             std::string_view field) {
      return c.has_keyframes(field);
    });
    if (!claim) continue;
    (*stack)[claim->index].shift_keyframes(claim->field, offset);
    increment_property_version_for_change(layer, name);
  }
}

void Composition::access_scalar_keyframe_track_mut_address(const PropertyAddress& address,
                                                           FunctionRef<bool(Property<float>&)> fn) {
  const std::string name = address.stack_property_name();
  const EntityId layer = address.entity;
  const auto claim = claim_by_metadata(layer, name);
  if (!claim) return;
  LayerComponent& c = (*entity_manager.store.stack(layer))[claim->index];
  std::string field = claim->field;
  if (c.effect() != nullptr) field = c.effect()->normalize_property_name(field);
  const bool had_keyframes = has_keyframes(layer, name);
  bool acted = false;
  c.access_property_f32(field, [&](Property<float>& track) { acted = fn(track); });
  if (!acted) return;
  // Moving or retiming keyframes changes values, not which properties are
  // animated: the structure counter stays, so the property plan is kept.
  // A track that gained its first keyframe or lost its last one changes
  // that set, and the plan is rebuilt.
  increment_local_version_for_value_change(layer, version_kind_of(c));
  increment_property_version_for_address(address);
  if (has_keyframes(layer, name) != had_keyframes) ++animated_properties_version;
}

}  // namespace quorble::core
