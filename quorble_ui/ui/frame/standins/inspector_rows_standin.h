#pragma once

// STAND-IN: the inspector panel draws every component's rows through the
// per-kind drawers of a later issue. Until then the Inspector tab shows a
// few rows of the primary selected layer, over two component kinds (the
// layer transform and a shape), so the number, vector and rail rows can be
// used in the real window.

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

void draw_inspector_rows(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                         command::CommandHistory& history);

}  // namespace quorble::ui::standin
