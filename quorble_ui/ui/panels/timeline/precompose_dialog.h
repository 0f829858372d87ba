#pragma once

// The pre-compose dialog: asks for the new composition's name while
// `show_precompose_dialog` is set; OK queues the pre-compose of the
// selected layers, Cancel and the shell's close only close it.

namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::panels::timeline {

// What the dialog's footer reports this frame.
enum class PrecomposeDialogChoice { None, Ok, Cancel };

// OK hands a copy of the name to the pre-compose; both choices close.
void apply_precompose_dialog_choice(editor_state::EditorState& state, PrecomposeDialogChoice choice);

void draw_precompose_dialog(toolkit::Context& ui, editor_state::EditorState& state);

}  // namespace quorble::ui::panels::timeline
