#pragma once

// STAND-IN for the dialogs
// until their issues land: the signatures and places the frame calls. A
// dialog whose flag or pending value is set shows its title in the modal
// shell and closes (clearing its flag or value) on a close request.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "editor_state/ui_settings.h"

namespace quorble::core {
class Composition;
class Project;
}  // namespace quorble::core
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::render {
class Renderer;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::standin {

void draw_about_dialog(toolkit::Context& ui, editor_state::UiLanguage language, bool& open,
                       editor_state::EditorState& state);
void share_project_draw(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state);
void diagnostic_export_draw(toolkit::Context& ui, core::Composition& composition, const core::Project* snapshot,
                            editor_state::EditorState& state, render::Renderer* renderer);

}  // namespace quorble::ui::standin
