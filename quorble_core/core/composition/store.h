#pragma once

// Where a composition keeps its layers: the entity records (slot table),
// each layer's component stack and each layer's metadata record, all keyed
// by EntityId. The layer operations keep the three consistent; nothing here
// enforces it.

#include <optional>
#include <unordered_map>

#include "core/components/layer_component.h"
#include "core/components/metadata.h"
#include "core/composition/entity_store.h"
#include "core/types/entity.h"

namespace quorble::core {

struct Store {
  EntityStore entities;
  std::unordered_map<EntityId, ComponentStack> components;
  std::unordered_map<EntityId, LayerMetadata> metadata;

  EntityId insert_entity(Entity entity) { return entities.insert_entity(std::move(entity)); }

  // Drops the id's stack and metadata whether or not the entity is live,
  // then removes the entity when it is.
  std::optional<Entity> remove_entity(EntityId id) {
    components.erase(id);
    metadata.erase(id);
    return entities.remove_entity(id);
  }

  const ComponentStack* stack(EntityId id) const {
    const auto it = components.find(id);
    return it == components.end() ? nullptr : &it->second;
  }
  ComponentStack* stack(EntityId id) {
    const auto it = components.find(id);
    return it == components.end() ? nullptr : &it->second;
  }
  const LayerMetadata* layer_metadata(EntityId id) const {
    const auto it = metadata.find(id);
    return it == metadata.end() ? nullptr : &it->second;
  }
  LayerMetadata* layer_metadata(EntityId id) {
    const auto it = metadata.find(id);
    return it == metadata.end() ? nullptr : &it->second;
  }
};

}  // namespace quorble::core
