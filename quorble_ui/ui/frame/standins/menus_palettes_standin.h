#pragma once

// STAND-IN for the menu bar until its issue lands: the signature the frame
// calls. It shows the top-level menu titles.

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

}  // namespace quorble::ui::standin
