#pragma once

// The open path edit: each frame resolves what is edited (a layer's path
// content, a direct mask, a text path or the motion path), takes the path
// out of the layer, lets the path tools change it, writes a changed path
// back as one command and returns what the overlay draws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/entity.h"
#include "core/types/path.h"
#include "editor_state/panel_records.h"
#include "ui/path_editor/interaction.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::path_editor {

struct PathOverlayData {
  PathSpace space;
  std::optional<editor_state::PathPointRef> point_drag;
  // The enabled items: (item index, path).
  std::vector<std::pair<std::size_t, core::Path>> items;
  std::vector<editor_state::PathStackPointRef> selected_points;
  std::size_t active_item = 0;
  std::optional<editor_state::PenDrag> pen_drag;
  std::optional<std::pair<Vec2, Vec2>> marquee;
  bool pen_shift = false;
  bool motion_path = false;
};

// The live modifiers and keys of the frame.
struct PathFrameKeys {
  bool alt = false;
  bool shift = false;
  bool ctrl_or_command = false;
  bool delete_pressed = false;
  bool response_clicked = false;
};

// Opens a path edit of the layer's content path (item 0) with `tool`.
void open_path_edit(editor_state::EditorState& state, core::EntityId layer, editor_state::PathEditingTarget target,
                    editor_state::PathTool tool);
// Ends the open edit: everything back to its default.
void end_path_edit(editor_state::EditorState& state);

// True for the pen with a pending click within 25 layer-local units of the
// open path's first or last anchor.
bool pending_pen_resumes_path(const editor_state::PathEditingState& state, const core::Path& path,
                              std::optional<Vec2> click);

// One frame of the open edit; consumes the viewport's pointer records.
std::optional<PathOverlayData> handle_path_editing(core::Composition& composition, editor_state::EditorState& state,
                                                   command::CommandHistory& history, std::uint32_t width,
                                                   std::uint32_t height, const PathFrameKeys& keys);

}  // namespace quorble::ui::path_editor
