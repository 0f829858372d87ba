#pragma once

// Everything a composition keeps for one layer, taken before the layer is
// removed and put back whole under the same EntityId and UUID: so commands
// recorded before a delete, undo entries of later commands and the
// children's parent links all find the layer again after an undo (or after
// a redo of the command that created it).

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/components/layer_component.h"
#include "core/components/metadata.h"
#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}

namespace quorble::command {

struct LayerSnapshot {
  core::EntityId id;
  core::Entity entity;
  std::optional<core::LayerMetadata> metadata;
  std::optional<core::ComponentStack> components;
  std::optional<std::map<std::string, std::string>> expressions;
  std::optional<core::EntityId> parent;
  std::optional<std::size_t> order_index;
  // Layers whose parent was this layer, in all_entities order.
  std::vector<core::EntityId> children;
};

// None when the id names no live layer.
std::optional<LayerSnapshot> capture_layer(const core::Composition& composition,
                                           core::EntityId layer);

// Takes the snapshot, then removes the layer; none (and nothing changed)
// when the id names no live layer.
std::optional<LayerSnapshot> remove_layer(core::Composition& composition, core::EntityId layer);

// Puts the layer back under its own id, at its place in the layer order,
// with its parent and its children re-linked (children that are gone are
// skipped). False, nothing changed, when the id's slot is taken.
bool restore_layer(core::Composition& composition, const LayerSnapshot& snapshot);

// Removes the layers last first; the snapshots come in removal order.
std::vector<LayerSnapshot> remove_layers(core::Composition& composition,
                                         const std::vector<core::EntityId>& layers);

// Restores snapshots taken by remove_layers (in reverse, so each goes back
// where it was) and empties the list.
void restore_layers(core::Composition& composition, std::vector<LayerSnapshot>& snapshots);

// Raises the composition's structure counter (saturating).
void bump_structure_version(core::Composition& composition);

// Stores a new layer's metadata under its own name. The composition's
// setter would treat the change from the default name as a rename and
// rewrite other layers' references to that default name; a new layer has
// no references to rewrite.
void set_new_layer_metadata(core::Composition& composition, core::EntityId layer,
                            core::LayerMetadata metadata);

// Moves the layer at index 0 of the order to `index` (clamped to the end).
void move_new_layer_to(core::Composition& composition, std::size_t index);

}  // namespace quorble::command
