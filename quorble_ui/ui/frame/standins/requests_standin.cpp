#include "ui/frame/standins/requests_standin.h"

namespace quorble::ui::standin {

void handle_easing_drag(toolkit::Context&, core::Composition&, editor_state::EditorState&, command::CommandHistory&) {}
void process_clear_effects_request(toolkit::Context&, core::Composition&, editor_state::EditorState&,
                                   command::CommandHistory&) {}
void process_easing_copy_paste(toolkit::Context&, core::Composition&, editor_state::EditorState&,
                               command::CommandHistory&) {}
void process_remove_effect_request(toolkit::Context&, core::Composition&, editor_state::EditorState&,
                                   command::CommandHistory&) {}
void process_replace_footage_request(toolkit::Context&, core::Composition&, editor_state::EditorState&,
                                     command::CommandHistory&) {}

}  // namespace quorble::ui::standin
