#pragma once

// Which properties read which others through expressions, per composition.
// The dependency system writes the links when it detects what each
// expression reads; the composition reads them to mark readers dirty and to
// hash layers together with what they read, and keeps the layers' stored
// expression texts here. Texts naming properties are stack names unless a
// field says otherwise.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/composition/version_tracker.h"
#include "core/property/id.h"
#include "core/types/entity.h"

namespace quorble::core {

// A property of a layer named by text.
struct LayerPropertyName {
  EntityId layer;
  std::string name;
  bool operator==(const LayerPropertyName&) const = default;
};
struct LayerPropertyNameHash {
  std::size_t operator()(const LayerPropertyName& k) const noexcept {
    return std::hash<EntityId>{}(k.layer) * 0x9E3779B97F4A7C15ull ^
           std::hash<std::string>{}(k.name);
  }
};

// One link of a layer's expressions: its own property reads another.
struct PropertyReference {
  std::string reading_property;
  EntityId read_layer;
  std::string read_property;
  PropertyId read_property_id;
  bool operator==(const PropertyReference&) const = default;
};

using PropertyLinks =
    std::unordered_map<LayerPropertyName, std::vector<LayerPropertyName>, LayerPropertyNameHash>;

struct DependencyManager {
  // (global change counter, structure counter) at the last completed
  // dependency update.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> synced_versions;
  // Per layer, (property-change count, combined local version) when its
  // expressions were last examined.
  std::unordered_map<EntityId, std::pair<std::uint64_t, std::uint64_t>> entity_versions;
  // Layer -> other layers whose pixels its rendering reads.
  std::map<EntityId, std::vector<EntityId>> layer_links;
  // A property -> the properties its expression reads, in detection order.
  PropertyLinks property_dependencies;
  // Per layer, every link of its expressions; sorted and free of duplicates
  // after each update that touched the layer.
  std::map<EntityId, std::vector<PropertyReference>> references;
  // The reverse of property_dependencies: a property -> its readers.
  PropertyLinks property_dependents;
  // Layer -> property name -> expression text.
  std::unordered_map<EntityId, std::map<std::string, std::string>> expressions;
  // Per (layer, property name as the composition lists it), the property's
  // version when its links were last detected.
  std::unordered_map<LayerPropertyName, std::uint64_t, LayerPropertyNameHash> expression_versions;
  // Layers with an expression that selects layers by position or selector.
  std::unordered_set<EntityId> layer_reference_entities;
  // Layers whose expressions the next dependency update re-examines.
  std::unordered_set<EntityId> dirty_entities;

  // Forgets the layer: its own entries and every keyed entry naming it,
  // other layers' references to it, and its places among the readers of
  // other layers' properties (an entry left without readers goes). Pairs
  // naming it in other properties' lists of what they read stay until those
  // expressions are detected again.
  void remove_entity(EntityId layer);

  // Calls `fn` for (layer, name) and then, depth first, for every property
  // that reads it directly or indirectly, each (layer, property) at most
  // once (`visited`), so cycles end.
  void propagate_dirty_state(
      EntityId layer, std::string_view name,
      std::unordered_set<EntityPropertyKey, EntityPropertyKeyHash>& visited,
      const std::function<void(EntityId, std::string_view)>& fn) const;
};

}  // namespace quorble::core
