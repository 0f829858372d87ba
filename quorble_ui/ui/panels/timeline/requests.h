#pragma once

// The one-shot requests other parts of the editor leave for the timeline,
// carried out at the start of the panel's next frame: opening a
// composition tab, the layer clipboard operations, label changes, and the
// reset of the vertical scroll when another composition is shown.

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

namespace quorble::ui::panels::timeline {

// The selected layers (timeline order) deleted one by one as one undo step
// "Delete Selected Layers"; the selection ends empty.
void delete_selected_layers(core::Composition& composition, editor_state::EditorState& state,
                            command::CommandHistory& history);
void take_open_composition_request(editor_state::EditorState& state);
// Only the delete action deletes; an absent request does nothing.
void take_layer_clipboard_request(core::Composition& composition, editor_state::EditorState& state,
                                  command::CommandHistory& history);
// One undo step "Change layer label" for the layers whose label differs;
// nothing recorded when none does.
void take_label_change_request(core::Composition& composition, editor_state::EditorState& state,
                               command::CommandHistory& history);
void note_shown_composition(const core::Composition& composition, editor_state::EditorState& state);
// The context layer joins the selection: a member of a larger selection
// becomes primary, any other layer becomes the selection alone.
void prepare_context_layer_selection(editor_state::EditorState& state, core::EntityId layer);

}  // namespace quorble::ui::panels::timeline
