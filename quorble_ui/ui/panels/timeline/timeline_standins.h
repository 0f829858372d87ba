#pragma once

// STAND-IN until the editor actions' layer operations land: paste and
// duplicate from the layer menu do nothing yet; delete removes the selected
// layers as one undo step and empties the layer selection.

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::panels::timeline::standin {

void paste_layers_from_clipboard(core::Composition& composition, editor_state::EditorState& state,
                                 command::CommandHistory& history);
void duplicate_selected_layers(core::Composition& composition, editor_state::EditorState& state,
                               command::CommandHistory& history);
void handle_delete_action(core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history);

}  // namespace quorble::ui::panels::timeline::standin
