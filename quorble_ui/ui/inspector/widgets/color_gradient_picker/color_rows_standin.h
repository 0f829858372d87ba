#pragma once

// STAND-IN until the inspector panel draws every property of the selected
// layer: its colour and gradient properties as colour rows, so that colour
// editing works in the real window.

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

namespace quorble::ui::inspector {

void draw_color_rows_standin(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                             command::CommandHistory& history);

}  // namespace quorble::ui::inspector
