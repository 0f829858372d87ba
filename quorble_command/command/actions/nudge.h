#pragma once

// Moving the position of a set of layers by a delta in composition space
// (the arrow keys), translated into each layer's parent space. A layer
// whose ancestor is also moved is skipped: it follows its ancestor.

#include <optional>
#include <vector>

#include "command/history.h"
#include "core/types/entity.h"

namespace quorble::command {

class NudgeLayersCommand final : public Command {
 public:
  // The layers sorted ascending, repeats dropped.
  NudgeLayersCommand(std::vector<core::EntityId> layers, float dx, float dy);

  std::optional<double> nudge_time;
  std::vector<core::EntityId> entity_ids;
  // The position edits the first execute made; replayed by redo.
  std::optional<CommandGroup> group;
  float dx = 0.0f;
  float dy = 0.0f;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "NudgeLayers"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
  bool is_noop() const override;
};

}  // namespace quorble::command
