#pragma once

// The execution table: runs an editor action whose availability the
// dispatcher has already checked, against the tab it chose.

#include "api/actions/editor_action.h"
#include "editor_state/tab.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::actions {

void execute_action_unchecked(api::actions::EditorAction action, editor_state::Tab target,
                              core::Composition& composition, editor_state::EditorState& state,
                              command::CommandHistory& history);

// Seeks the playhead: replaces a queued seek's time, else queues a seek
// when the time really changes.
void set_current_time(editor_state::EditorState& state, double time);

// Brings a tab to the front of its group, or docks it when it is missing.
void show_panel(editor_state::EditorState& state, editor_state::Tab tab);

void open_quick_effect_palette(editor_state::EditorState& state);

}  // namespace quorble::ui::actions
