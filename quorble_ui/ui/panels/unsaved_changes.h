#pragma once

// The question before a new project, an open or leaving the editor while
// the project has unsaved changes: Save, Don't Save or Cancel, recorded for
// the shell to carry out. UI thread only.

#include <string_view>

namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::panels::unsaved_changes {

// `name` is the active composition's name, shown in the message.
void draw(toolkit::Context& ui, editor_state::EditorState& state, std::string_view name);

}  // namespace quorble::ui::panels::unsaved_changes
