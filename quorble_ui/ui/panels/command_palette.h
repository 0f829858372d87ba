#pragma once

// The command palette: a modal, keyboard-driven list of editor actions. The
// user types a few letters, the list narrows, and the highlighted action
// runs on Enter through the dispatcher.

#include <optional>
#include <string_view>
#include <vector>

#include "api/actions/editor_action.h"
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

namespace quorble::ui::panels::command_palette {

// Cmd+Shift+P pressed this frame opens the palette, also while a text
// field has the keyboard.
void handle_shortcut(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                     command::CommandHistory& history);
// Draws the palette while it is open; runs the chosen action at the end.
void draw(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
          command::CommandHistory& history);

// What the palette offers for the query, in descriptor order.
std::vector<api::actions::EditorAction> filtered_actions(editor_state::UiLanguage language, std::string_view query);
// Why the palette lists the action disabled (a reason key), or none.
std::optional<std::string_view> palette_unavailable_reason(api::actions::EditorAction action,
                                                            const editor_state::EditorState& state);

}  // namespace quorble::ui::panels::command_palette
