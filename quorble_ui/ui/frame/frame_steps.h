#pragma once

// The steps of the editor frame that tests drive one by one, and the frame
// itself with the renderer optional (the stand-in panels never use it).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <imgui.h>

#include "core/project/project.h"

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
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::frame {

void draw_ui_frame(toolkit::Context& ui, core::Composition& composition,
                   std::shared_ptr<const core::Project> project_snapshot, editor_state::EditorState& state,
                   command::CommandHistory& history, ImTextureID composition_texture, std::uint32_t texture_width,
                   std::uint32_t texture_height, render::Renderer* renderer);

// Step 1: the keyboard hand-over around modal surfaces.
void update_keyboard_hand_over(ImGuiContext* context, editor_state::EditorState& state);
// Step 2: a modal surface cancels pointer drags; a text entry is committed.
void end_gestures_for_modal(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                            command::CommandHistory& history);
// Step 14: a gesture whose layer, field or button went away ends.
void check_gesture_validity(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                            command::CommandHistory& history);
// The project's name for the unsaved-changes prompt.
std::string project_display_name(const editor_state::EditorState& state, const core::Composition& composition);

}  // namespace quorble::ui::frame
