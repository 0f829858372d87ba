#pragma once

// Which properties of which layers read which others through expressions.
// The dependency system fills it when it compiles expressions; the
// composition reads it to mark dependants dirty, to hash layers with the
// layers they read, and keeps the per-layer stored expression texts here.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/composition/version_tracker.h"
#include "core/property/id.h"
#include "core/types/entity.h"

namespace quorble::core {

struct PropertyDependency {
  std::string reading_property;
  EntityId read_layer;
  std::string read_property;
  PropertyId read_property_id;
  bool operator==(const PropertyDependency&) const = default;
};

struct DependencyManager {
  // Layer -> the layers its expressions reference.
  std::map<EntityId, std::vector<EntityId>> layer_dependencies;
  // Layer -> its properties' reads of other properties.
  std::map<EntityId, std::vector<PropertyDependency>> property_dependencies;
  // Layers whose expressions use LayerIndex(.
  std::unordered_set<EntityId> layer_index_users;
  // Layer -> stack property name -> expression text.
  std::unordered_map<EntityId, std::map<std::string, std::string>> layer_expressions;
  std::unordered_set<EntityId> expression_dirty_layers;

  // Forgets the layer and every edge from or to it.
  void remove_entity(EntityId layer);

  // Calls `fn` for (layer, name) and then, depth first, for every property
  // recorded as reading it, each pair at most once (`visited`).
  void propagate_dirty_state(
      EntityId layer, std::string_view name,
      std::unordered_set<EntityPropertyKey, EntityPropertyKeyHash>& visited,
      const std::function<void(EntityId, std::string_view)>& fn) const;
};

}  // namespace quorble::core
