#include "command/layer_snapshot.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/composition/composition.h"

namespace quorble::command {

std::optional<LayerSnapshot> capture_layer(const core::Composition& composition,
                                           core::EntityId layer) {
  const core::Entity* entity = composition.entity_manager.store.entities.get(layer);
  if (entity == nullptr) return std::nullopt;
  LayerSnapshot snap;
  snap.id = layer;
  snap.entity = *entity;
  const core::Store& store = composition.entity_manager.store;
  if (const core::LayerMetadata* m = store.layer_metadata(layer)) snap.metadata = *m;
  if (const core::ComponentStack* s = store.stack(layer)) snap.components = *s;
  const auto& expressions = composition.dependency_manager.expressions;
  if (const auto it = expressions.find(layer); it != expressions.end()) {
    snap.expressions = it->second;
  }
  snap.parent = composition.get_parent(layer);
  const auto& order = composition.scene_graph.layer_order;
  if (const auto it = std::find(order.begin(), order.end(), layer); it != order.end()) {
    snap.order_index = static_cast<std::size_t>(it - order.begin());
  }
  for (core::EntityId other : composition.all_entities()) {
    if (composition.get_parent(other) == layer) snap.children.push_back(other);
  }
  return snap;
}

std::optional<LayerSnapshot> remove_layer(core::Composition& composition, core::EntityId layer) {
  std::optional<LayerSnapshot> snap = capture_layer(composition, layer);
  if (snap) composition.remove_entity(layer);
  return snap;
}

bool restore_layer(core::Composition& composition, const LayerSnapshot& snapshot) {
  core::Store& store = composition.entity_manager.store;
  if (!store.entities.restore_entity(snapshot.id, snapshot.entity)) return false;
  const core::EntityId id = snapshot.id;
  if (snapshot.metadata) store.metadata.insert_or_assign(id, *snapshot.metadata);
  if (snapshot.components) store.components.insert_or_assign(id, *snapshot.components);
  if (snapshot.expressions) {
    composition.dependency_manager.expressions.insert_or_assign(id, *snapshot.expressions);
  }
  auto& order = composition.scene_graph.layer_order;
  const std::size_t at = std::min(snapshot.order_index.value_or(0), order.size());
  if (snapshot.order_index) order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), id);
  if (snapshot.parent) {
    // The saved link was acyclic when taken and the layer had no children
    // while removed; a refused link leaves the layer unparented.
    (void)composition.set_parent(id, snapshot.parent);
  }
  for (core::EntityId child : snapshot.children) {
    if (store.entities.contains(child)) (void)composition.set_parent(child, id);
  }
  // The removal dropped every expression edge from or to the layer; every
  // layer's expressions are read again to rebuild them.
  auto& dirty = composition.dependency_manager.dirty_entities;
  for (core::EntityId layer : composition.all_entities()) dirty.insert(layer);
  // Counters and memos of the removed layer were forgotten with it; cached
  // hashes keyed by its id must not answer for the restored one.
  composition.clear_render_caches();
  composition.invalidate_property_evaluation_caches();
  composition.increment_local_version(id, core::LocalVersionKind::All);
  return true;
}

std::vector<LayerSnapshot> remove_layers(core::Composition& composition,
                                         const std::vector<core::EntityId>& layers) {
  std::vector<LayerSnapshot> snapshots;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if (std::optional<LayerSnapshot> snap = remove_layer(composition, *it)) {
      snapshots.push_back(std::move(*snap));
    }
  }
  return snapshots;
}

void restore_layers(core::Composition& composition, std::vector<LayerSnapshot>& snapshots) {
  for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) restore_layer(composition, *it);
  snapshots.clear();
}

void bump_structure_version(core::Composition& composition) {
  if (composition.structure_version != std::numeric_limits<std::uint64_t>::max()) {
    ++composition.structure_version;
  }
}

void set_new_layer_metadata(core::Composition& composition, core::EntityId layer,
                            core::LayerMetadata metadata) {
  core::Store& store = composition.entity_manager.store;
  core::Entity* entity = store.entities.get_mut(layer);
  if (entity == nullptr) return;
  entity->name = metadata.name;
  store.metadata.insert_or_assign(layer, metadata);
  // Same name now: the setter only records the change.
  (void)composition.set_layer(layer, std::move(metadata));
}

void move_new_layer_to(core::Composition& composition, std::size_t index) {
  auto& order = composition.scene_graph.layer_order;
  if (order.empty()) return;
  const core::EntityId moved = order.front();
  order.erase(order.begin());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(index, order.size())), moved);
  composition.invalidate_render_graph();
}

}  // namespace quorble::command
