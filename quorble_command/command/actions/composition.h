#pragma once

// Changing a composition's own settings and its work area.

#include <optional>
#include <utility>

#include "command/history.h"
#include "core/composition/composition.h"

namespace quorble::command {

class SetCompositionConfigCommand final : public Command {
 public:
  explicit SetCompositionConfigCommand(core::CompositionConfig config) : config(config) {}

  std::optional<core::CompositionConfig> previous_config;
  core::CompositionConfig config;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "SetCompositionConfig"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
};

using WorkArea = std::optional<std::pair<double, double>>;

class SetCompositionWorkAreaCommand final : public Command {
 public:
  SetCompositionWorkAreaCommand(WorkArea work_area, bool loop_enabled)
      : work_area(work_area), loop_enabled(loop_enabled) {}

  WorkArea work_area;
  std::optional<std::pair<WorkArea, bool>> previous;
  bool loop_enabled = false;
  bool changed = false;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "SetCompositionWorkArea"; }
  bool is_noop() const override { return !changed; }
};

}  // namespace quorble::command
