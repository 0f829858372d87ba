// How an edit records itself: version counters rise, the edited property
// and its dependants are marked dirty, and caches that may be stale are
// emptied.

#include "core/composition/composition.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/systems/property/property_name_aliases.h"

namespace quorble::core {

// Value edits recorded only as a local version leave the property stamps
// (and so the by-name result keys) as they were: the frame's results go.
void Composition::increment_local_version(EntityId layer, LocalVersionKind kind) {
  evaluator.render_hashes.clear();
  evaluator.property_cache.clear();
  version_tracker.increment_local_version(layer, kind);
  evaluator.aabbs.clear();
  invalidate_render_graph();
}

void Composition::increment_local_version_for_value_change(EntityId layer, LocalVersionKind kind) {
  evaluator.render_hashes.clear();
  evaluator.property_cache.clear();
  version_tracker.increment_local_version(layer, kind);
  evaluator.aabbs.clear();
  render_graph_cache.reset();
  evaluator.render_hashes.clear();
}

void Composition::increment_property_version(EntityId layer, PropertyId property,
                                             std::string_view name) {
  evaluator.render_hashes.clear();
  version_tracker.increment_property_version(layer, property);
  mark_property_dirty(layer, name);
  // An edit of one channel ("position.x") also moves the whole value.
  const auto address = address_from_legacy_property_name(
      layer, name, id == 0 ? std::nullopt : std::optional<std::uint32_t>(id));
  if (!address) return;
  const auto parent = address->channel_parent();
  if (!parent) return;
  const std::string parent_name = parent->stack_property_name();
  const auto type = get_property_value_type(layer, parent_name);
  if (type == PropertyValueType::Color || type == PropertyValueType::ColorValue ||
      type == PropertyValueType::Vec2 || type == PropertyValueType::Vec3) {
    version_tracker.increment_property_version(layer, PropertyId::from_str(parent_name));
    mark_property_dirty(layer, parent_name);
  }
}

void Composition::increment_property_version_for_change(EntityId layer, std::string_view name) {
  increment_property_version(layer, PropertyId::from_str(name), name);
  // Readers may file the same property under its unindexed effect scope or
  // its rotation twin; their stamps must move too.
  std::vector<std::string> aliases = effect_scope_version_aliases(name);
  for (std::string& alias : rotation_field_version_aliases(name)) aliases.push_back(std::move(alias));
  for (const std::string& alias : aliases) {
    if (alias == name) continue;
    increment_property_version(layer, PropertyId::from_str(alias), alias);
  }
}

void Composition::increment_property_version_for_address(const PropertyAddress& address) {
  const std::string name = address.stack_property_name();
  increment_property_version(address.entity, PropertyId::from_str(name), name);
}

void Composition::mark_property_dirty(EntityId layer, std::string_view name) {
  std::unordered_set<EntityPropertyKey, EntityPropertyKeyHash> visited;
  dependency_manager.propagate_dirty_state(
      layer, name, visited, [&](EntityId entity, std::string_view property) {
        version_tracker.increment_property_version(entity, PropertyId::from_str(property));
        version_tracker.increment_version_by_property(entity, property);
      });
  evaluator.dirty_properties.insert(visited.begin(), visited.end());
}

void Composition::invalidate_property_evaluation_caches() {
  evaluator.property_cache.clear();
  evaluator.aabbs.clear();
  evaluator.render_hashes.clear();
}

std::uint64_t Composition::get_property_version(EntityId layer, std::string_view name) const {
  return version_tracker.property_version(layer, PropertyId::from_str(stack_property_name(layer, name)));
}

std::uint64_t Composition::expression_property_version(EntityId layer,
                                                       std::string_view name) const {
  std::uint64_t version = 0;
  for (const std::string& candidate : expression_name_candidates(name)) {
    version = std::max(version, get_property_version(layer, candidate));
  }
  return version;
}

}  // namespace quorble::core
