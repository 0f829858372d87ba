#pragma once

// The viewport tab's path editing step: reads the frame's modifiers and
// keys, runs the open edit and draws its overlay over the canvas.

#include <cstdint>

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::system {
struct UiRegion;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::path_editor {

void run_path_editing_in_viewport(toolkit::Context& ui, system::UiRegion& region, core::Composition& composition,
                                  editor_state::EditorState& state, command::CommandHistory& history,
                                  std::uint32_t width, std::uint32_t height);

}  // namespace quorble::ui::path_editor
