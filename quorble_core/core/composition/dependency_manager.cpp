#include "core/composition/dependency_manager.h"

#include <algorithm>

namespace quorble::core {

void DependencyManager::remove_entity(EntityId layer) {
  layer_links.erase(layer);
  references.erase(layer);
  expressions.erase(layer);
  entity_versions.erase(layer);
  layer_reference_entities.erase(layer);
  dirty_entities.erase(layer);
  const auto names_layer = [&](const auto& entry) { return entry.first.layer == layer; };
  std::erase_if(property_dependencies, names_layer);
  std::erase_if(property_dependents, names_layer);
  std::erase_if(expression_versions, names_layer);
  // The layer's own expressions read other properties; those keep no reader
  // from it. A property left without readers is no longer read at all, so
  // its entry goes too (the evaluation plan keeps every layer that some
  // entry names).
  for (auto it = property_dependents.begin(); it != property_dependents.end();) {
    auto& readers = it->second;
    const bool dropped =
        std::erase_if(readers, [&](const LayerPropertyName& r) { return r.layer == layer; }) > 0;
    it = dropped && readers.empty() ? property_dependents.erase(it) : std::next(it);
  }
  for (auto& [reader, items] : references) {
    std::erase_if(items, [&](const PropertyReference& r) { return r.read_layer == layer; });
  }
}

void DependencyManager::propagate_dirty_state(
    EntityId layer, std::string_view name,
    std::unordered_set<EntityPropertyKey, EntityPropertyKeyHash>& visited,
    const std::function<void(EntityId, std::string_view)>& fn) const {
  // Depth first with an explicit stack: reader chains are user data and may
  // be longer than the call stack allows.
  std::vector<LayerPropertyName> pending{{layer, std::string(name)}};
  while (!pending.empty()) {
    LayerPropertyName item = std::move(pending.back());
    pending.pop_back();
    if (!visited.insert(EntityPropertyKey{item.layer, PropertyId::from_str(item.name)}).second) {
      continue;
    }
    fn(item.layer, item.name);
    const auto it = property_dependents.find(item);
    if (it == property_dependents.end()) continue;
    // Reversed so the first listed reader is visited first.
    for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) pending.push_back(*r);
  }
}

}  // namespace quorble::core
