#pragma once

// STAND-IN for the queued edit requests, the component clipboard, easing
// drags and the reference drag line until their issues land: the places
// and signatures the frame calls; each does nothing here.

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::standin {

void handle_easing_drag(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                        command::CommandHistory& history);
void process_clear_effects_request(toolkit::Context& ui, core::Composition& composition,
                                   editor_state::EditorState& state, command::CommandHistory& history);
void process_easing_copy_paste(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                               command::CommandHistory& history);
void process_remove_effect_request(toolkit::Context& ui, core::Composition& composition,
                                   editor_state::EditorState& state, command::CommandHistory& history);
void process_replace_footage_request(toolkit::Context& ui, core::Composition& composition,
                                     editor_state::EditorState& state, command::CommandHistory& history);

}  // namespace quorble::ui::standin
