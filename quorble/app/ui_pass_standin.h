#pragma once

// STAND-IN for the UI frame (`ui::draw_ui`), which is being built in
// quorble_ui/ui/frame: the same signature, drawing only an empty dock
// background with the composition texture fitted into its middle. The
// shell's UI pass calls it until the real frame lands; it is then swapped
// for the real call and this file pair is removed.

#include <cstdint>
#include <memory>
#include <optional>

#include "ui/renderer/painter.h"

namespace quorble::core {
class Composition;
class Project;
}  // namespace quorble::core
namespace quorble::command {
class CommandHistory;
}  // namespace quorble::command
namespace quorble::editor_state {
struct EditorState;
}  // namespace quorble::editor_state
namespace quorble::render {
class Renderer;
}  // namespace quorble::render
namespace quorble::ui::toolkit {
class Context;
}  // namespace quorble::ui::toolkit

namespace quorble::app {

void draw_ui(ui::toolkit::Context& context, core::Composition& composition, std::shared_ptr<const core::Project> snapshot,
             editor_state::EditorState& state, command::CommandHistory& history,
             std::optional<ui::renderer::TextureId> composition_texture, std::uint32_t composition_width,
             std::uint32_t composition_height, render::Renderer& renderer);

}  // namespace quorble::app
