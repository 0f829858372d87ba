#include "command/actions/layer_order.h"

#include <algorithm>
#include <cmath>

#include "command/layer_snapshot.h"
#include "command/composition_result.h"
#include "core/composition/composition.h"

namespace quorble::command {

namespace {

void finish_order_edit(core::Composition& composition) {
  bump_structure_version(composition);
  composition.invalidate_render_graph();
  composition.clear_render_caches();
}

void remove_from_order(std::vector<core::EntityId>& order,
                       const std::vector<core::EntityId>& layers) {
  std::erase_if(order, [&](core::EntityId id) {
    return std::find(layers.begin(), layers.end(), id) != layers.end();
  });
}

}  // namespace

// ---- single reorder ------------------------------------------------------------------------

CommandResult ReorderLayerCommand::execute(core::Composition& composition) {
  const std::size_t size = composition.scene_graph.layer_order.size();
  if (from_index >= size) return command_error("Layer index out of bounds");
  applied_index = std::min(to_index, size - 1);
  return from_composition(composition.reorder_layer(from_index, *applied_index));
}

CommandResult ReorderLayerCommand::undo(core::Composition& composition) {
  return from_composition(composition.reorder_layer(applied_index.value_or(to_index), from_index));
}

// ---- block reorder -------------------------------------------------------------------------

CommandResult ReorderMultipleLayersCommand::execute(core::Composition& composition) {
  std::vector<core::EntityId>& order = composition.scene_graph.layer_order;
  const auto index_of = [&](core::EntityId id) -> std::optional<std::size_t> {
    const auto it = std::find(order.begin(), order.end(), id);
    if (it == order.end()) return std::nullopt;
    return static_cast<std::size_t>(it - order.begin());
  };
  // A repeated id would be inserted twice, and an id naming no layer would
  // enter the order; both are left out.
  std::vector<core::EntityId> sorted;
  for (core::EntityId id : layers) {
    if (std::find(sorted.begin(), sorted.end(), id) == sorted.end() &&
        composition.entity_manager.store.entities.contains(id)) {
      sorted.push_back(id);
    }
  }
  std::vector<std::pair<core::EntityId, std::size_t>> recorded;
  for (core::EntityId id : sorted) {
    if (auto at = index_of(id)) recorded.emplace_back(id, *at);
  }
  std::stable_sort(sorted.begin(), sorted.end(), [&](core::EntityId a, core::EntityId b) {
    const auto ia = index_of(a);
    const auto ib = index_of(b);
    if (!ia || !ib) return ia.has_value() && !ib.has_value();
    return *ia < *ib;
  });
  remove_from_order(order, layers);
  const std::size_t k = static_cast<std::size_t>(std::count_if(
      recorded.begin(), recorded.end(), [&](const auto& p) { return p.second < target_index; }));
  const std::size_t at = std::min(order.size(), k > target_index ? 0 : target_index - k);
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), sorted.begin(), sorted.end());
  previous_positions = std::move(recorded);
  finish_order_edit(composition);
  return {};
}

CommandResult ReorderMultipleLayersCommand::undo(core::Composition& composition) {
  std::vector<core::EntityId>& order = composition.scene_graph.layer_order;
  remove_from_order(order, layers);
  if (previous_positions) {
    auto positions = *previous_positions;
    std::stable_sort(positions.begin(), positions.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [id, index] : positions) {
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(index, order.size())), id);
    }
  }
  finish_order_edit(composition);
  return {};
}

// ---- parent --------------------------------------------------------------------------------

CommandResult SetParentCommand::execute(core::Composition& composition) {
  const std::optional<core::EntityId> before = composition.get_parent(entity_id);
  if (new_parent && *new_parent == entity_id) {
    return command_error("A layer cannot be its own parent");
  }
  if (CommandResult set = from_composition(composition.set_parent(entity_id, new_parent)); !set) {
    return set;
  }
  if (!old_parent) old_parent = before;
  return {};
}

CommandResult SetParentCommand::undo(core::Composition& composition) {
  return from_composition(composition.set_parent(entity_id, old_parent));
}

// ---- timing --------------------------------------------------------------------------------

CommandResult LayerTimingCommand::execute(core::Composition& composition) {
  if (!old_metadata) {
    if (const core::LayerMetadata* current = composition.get_layer(entity_id)) {
      old_metadata = *current;
    }
  }
  if (already_applied) {
    already_applied = false;
    return {};
  }
  if (CommandResult set = from_composition(composition.set_layer(entity_id, new_metadata)); !set) {
    return set;
  }
  if (std::abs(time_offset) > 1e-6) composition.shift_all_keyframes(entity_id, time_offset);
  return {};
}

CommandResult LayerTimingCommand::undo(core::Composition& composition) {
  if (!old_metadata) return {};
  if (CommandResult set = from_composition(composition.set_layer(entity_id, *old_metadata)); !set) {
    return set;
  }
  if (std::abs(time_offset) > 1e-6) composition.shift_all_keyframes(entity_id, -time_offset);
  return {};
}

bool LayerTimingCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<LayerTimingCommand>(later);
  return other != nullptr && other->entity_id == entity_id;
}

void LayerTimingCommand::merge_with(CommandPtr later) {
  if (const auto* other = command_as<LayerTimingCommand>(*later)) {
    new_metadata = other->new_metadata;
    time_offset += other->time_offset;
  }
}

bool LayerTimingCommand::is_noop() const {
  return old_metadata && *old_metadata == new_metadata && std::abs(time_offset) < 1e-6;
}

}  // namespace quorble::command
