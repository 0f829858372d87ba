#pragma once

// STAND-IN for the menu bar and the two palettes until their issue lands:
// the signatures the frame calls. The menu bar shows the top-level menu
// titles; a palette shows its title while its open flag is set and closes
// on Escape.

#include "editor_state/ui_settings.h"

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

void draw_menu_bar(toolkit::Context& ui, editor_state::UiLanguage language, editor_state::EditorState& state,
                   core::Composition& composition, command::CommandHistory& history);

void command_palette_handle_shortcut(toolkit::Context& ui, core::Composition& composition,
                                     editor_state::EditorState& state, command::CommandHistory& history);
void quick_effect_palette_handle_shortcut(toolkit::Context& ui, core::Composition& composition,
                                          editor_state::EditorState& state, command::CommandHistory& history);
void command_palette_draw(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history);
void quick_effect_palette_draw(toolkit::Context& ui, core::Composition& composition,
                               editor_state::EditorState& state, command::CommandHistory& history);

}  // namespace quorble::ui::standin
