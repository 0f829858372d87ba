#include "core/evaluation/dependency_manager.h"

#include <algorithm>

namespace quorble::core {

void DependencyManager::remove_entity(EntityId layer) {
  layer_dependencies.erase(layer);
  for (auto& [reader, read] : layer_dependencies) std::erase(read, layer);
  property_dependencies.erase(layer);
  for (auto& [reader, records] : property_dependencies) {
    std::erase_if(records, [&](const PropertyDependency& d) { return d.read_layer == layer; });
  }
  layer_index_users.erase(layer);
  layer_expressions.erase(layer);
  expression_dirty_layers.erase(layer);
}

void DependencyManager::propagate_dirty_state(
    EntityId layer, std::string_view name,
    std::unordered_set<EntityPropertyKey, EntityPropertyKeyHash>& visited,
    const std::function<void(EntityId, std::string_view)>& fn) const {
  // An explicit stack: expression chains are user data and may be long.
  struct Pending {
    EntityId layer;
    std::string name;
  };
  std::vector<Pending> pending{{layer, std::string(name)}};
  while (!pending.empty()) {
    Pending item = std::move(pending.back());
    pending.pop_back();
    const PropertyId id = PropertyId::from_str(item.name);
    if (!visited.insert(EntityPropertyKey{item.layer, id}).second) continue;
    fn(item.layer, item.name);
    std::vector<Pending> readers;
    for (const auto& [reader, records] : property_dependencies) {
      for (const PropertyDependency& d : records) {
        if (d.read_layer == item.layer && d.read_property_id == id) {
          readers.push_back({reader, d.reading_property});
        }
      }
    }
    // Reversed so the first recorded reader is visited first.
    for (auto it = readers.rbegin(); it != readers.rend(); ++it) pending.push_back(std::move(*it));
  }
}

}  // namespace quorble::core
