#pragma once

// Where a layer stands: its place in the layer order (index 0 is the top),
// its parent, and its timing (start and duration, with its keyframes
// following the start).

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "command/history.h"
#include "core/components/metadata.h"
#include "core/types/entity.h"

namespace quorble::command {

class ReorderLayerCommand final : public Command {
 public:
  ReorderLayerCommand(std::size_t from_index, std::size_t to_index)
      : from_index(from_index), to_index(to_index) {}

  std::size_t from_index = 0;
  std::size_t to_index = 0;
  // Where the last execute put the layer: a target past the end puts it
  // last, and undo takes it back from there.
  std::optional<std::size_t> applied_index;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "ReorderLayer"; }
};

// Moves the layers as one block, in their stack order, to just above the
// layer that stood at `target_index` before the move.
class ReorderMultipleLayersCommand final : public Command {
 public:
  ReorderMultipleLayersCommand(std::vector<core::EntityId> layers, std::size_t target_index)
      : layers(std::move(layers)), target_index(target_index) {}

  std::vector<core::EntityId> layers;
  std::optional<std::vector<std::pair<core::EntityId, std::size_t>>> previous_positions;
  std::size_t target_index = 0;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "ReorderMultipleLayers"; }
};

// Refused, changing nothing, when the link would make the layer its own
// ancestor: every transform evaluation walks these links to the top.
class SetParentCommand final : public Command {
 public:
  SetParentCommand(core::EntityId entity_id, std::optional<core::EntityId> new_parent)
      : entity_id(entity_id), new_parent(new_parent) {}

  core::EntityId entity_id;
  std::optional<core::EntityId> new_parent;
  std::optional<core::EntityId> old_parent;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "SetParent"; }
};

class LayerTimingCommand final : public Command {
 public:
  LayerTimingCommand(core::EntityId entity_id, core::LayerMetadata new_metadata, double time_offset)
      : new_metadata(std::move(new_metadata)), entity_id(entity_id), time_offset(time_offset) {}

  core::LayerMetadata new_metadata;
  std::optional<core::LayerMetadata> old_metadata;
  core::EntityId entity_id;
  // New start minus old start when the start moves; the keyframes follow.
  double time_offset = 0.0;
  bool already_applied = false;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "LayerTiming"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
  bool merge_without_timeout() const override { return true; }
  bool is_noop() const override;
};

}  // namespace quorble::command
