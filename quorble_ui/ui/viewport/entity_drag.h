#pragma once

// Moving layers on the canvas with the Selection tool: a press on a layer
// starts a drag of the selection, each frame writes the offset (axis lock
// and snapping applied) into the composition at one fixed time, and the
// release leaves one history step; cancel puts everything back.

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
namespace quorble::render {
class Renderer;
}

namespace quorble::ui::viewport {

// The editor time snapped to the composition's frame grid (halves away
// from zero); the time itself at frame rate 0.
double drag_snapped_time(double t, std::uint32_t frame_rate);

// One frame of the Selection tool's press-and-drag: starts a layer drag or a
// marquee at a drag start, writes the running drag, commits at release.
void handle_entity_dragging(core::Composition& composition, editor_state::EditorState& state,
                            command::CommandHistory& history, std::uint32_t width, std::uint32_t height,
                            const render::Renderer* renderer);

// Abandons a running drag, restoring positions, keyframes at the drag's
// time and stored transforms; the rest of the press does nothing. Leaves
// the gesture session to whoever cancels.
void cancel_entity_drag(core::Composition& composition, editor_state::EditorState& state);

}  // namespace quorble::ui::viewport
