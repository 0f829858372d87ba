#pragma once

// The whole editor window for one frame: menu bar, status bar, palettes,
// the dock area with its panels, the welcome overlay, the modal dialogs and
// the work panels queue during the frame. The application shell calls it
// once per redraw, after starting the toolkit's frame and rendering the
// composition texture, and before drawing the notifications and ending the
// toolkit's frame. It returns nothing: every result is a change of the
// editor state, a command on the history, a notification or a queued
// intent.

#include <cstdint>
#include <memory>
#include <optional>

#include <imgui.h>

#include "core/project/project.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::render {
class Renderer;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui {

// `project_snapshot` is a detached clone of the session's project, made by
// the shell only while the export dialog is open or a single-frame export
// waits; the shell keeps one clone until the project's content changes, so
// the frame only reads it. The texture id
// and its size are those of the composition image the viewport shows.
void draw_ui(toolkit::Context& ui, core::Composition& composition, std::shared_ptr<const core::Project> project_snapshot,
             editor_state::EditorState& state, command::CommandHistory& history, ImTextureID composition_texture,
             std::uint32_t texture_width, std::uint32_t texture_height, render::Renderer& renderer);

}  // namespace quorble::ui
