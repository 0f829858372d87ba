#include "command/layer_state.h"

#include "core/composition/composition.h"

namespace quorble::command {

std::optional<LayerStackRecord> record_layer_stack(const core::Composition& composition,
                                                   core::EntityId layer) {
  const core::Store& store = composition.entity_manager.store;
  if (!store.entities.contains(layer)) return std::nullopt;
  LayerStackRecord record;
  if (const core::ComponentStack* stack = store.stack(layer)) record.stack = *stack;
  if (const core::LayerMetadata* metadata = store.layer_metadata(layer)) record.metadata = *metadata;
  return record;
}

void restore_layer_stack(core::Composition& composition, core::EntityId layer,
                         const LayerStackRecord& record) {
  core::Store& store = composition.entity_manager.store;
  if (!store.entities.contains(layer)) return;
  if (record.stack) {
    store.components.insert_or_assign(layer, *record.stack);
  } else {
    store.components.erase(layer);
  }
  // The recorded settings differ from the current ones only in what the
  // stack edit mirrored into them; the name is the same.
  if (record.metadata) (void)composition.set_layer(layer, *record.metadata);
  // The stack carries the layer's expressions.
  composition.dependency_manager.dirty_entities.insert(layer);
  composition.clear_render_caches();
  composition.invalidate_property_evaluation_caches();
  composition.increment_local_version(layer, core::LocalVersionKind::All);
}

std::optional<core::LayerComponent> first_component_of_kind(const LayerStackRecord& record,
                                                            core::LayerComponentKind kind) {
  if (!record.stack) return std::nullopt;
  for (const core::LayerComponent& c : *record.stack) {
    if (c.kind() == kind) return c;
  }
  return std::nullopt;
}

}  // namespace quorble::command
