#pragma once

// The three operations behind a layer's Parent row: which layers a choice
// applies to, which parents may be offered without making the parent
// relation cyclic, and a choice committed as one "Set Parents" undo step.

#include <optional>
#include <string>
#include <vector>

#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::inspector {

struct ParentPickerOption {
  // None: no parent.
  std::optional<core::EntityId> layer;
  std::string label;
  friend bool operator==(const ParentPickerOption&, const ParentPickerOption&) = default;
};

// Every selected layer (by slot, then version) when the layer is selected,
// else the layer alone.
std::vector<core::EntityId> parent_picker_targets(const editor_state::EditorState& state, core::EntityId layer);

// "(None)" first, then every live layer that is neither a target nor a
// descendant of one, by name byte-wise, equal names in composition order.
// The options are rebuilt every frame; `out` keeps its storage.
void fill_parent_picker_options(const core::Composition& composition, const std::vector<core::EntityId>& targets,
                                std::vector<ParentPickerOption>& out);
std::vector<ParentPickerOption> parent_picker_options(const core::Composition& composition,
                                                      const std::vector<core::EntityId>& targets);

// True when a "Set Parents" group ran; false for a stale choice, a choice
// that changes nothing, or a failed execution.
bool commit_parent_picker(core::Composition& composition, command::CommandHistory& history,
                          const std::vector<core::EntityId>& targets, std::optional<core::EntityId> parent);

}  // namespace quorble::ui::inspector
