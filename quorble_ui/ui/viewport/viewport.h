#pragma once

// The viewport panel: places the composition image in the canvas area
// (fitted, zoomed, panned), paints the canvas, turns the frame's pointer
// input into the viewport's records and hands them to the tool in force.

#include <array>
#include <cstdint>
#include <optional>

#include <imgui.h>

#include "ui/frame/standins/panels_standin.h"
#include "ui/system/region.h"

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

namespace quorble::ui::viewport {

// Where the composition image sits in the area (min x, min y, max x, max
// y): fitted to the area, scaled by `zoom` about the area's centre plus
// `pan`; none for a zero-sized area or composition.
std::optional<std::array<float, 4>> place_canvas(const std::array<float, 4>& area, std::uint32_t width,
                                                 std::uint32_t height, float zoom, std::array<float, 2> pan);

standin::ViewportResponse draw_viewport(toolkit::Context& ui, system::UiRegion& region,
                                        core::Composition& composition, editor_state::EditorState& state,
                                        command::CommandHistory& history, ImTextureID texture, std::uint32_t width,
                                        std::uint32_t height, render::Renderer* renderer);

}  // namespace quorble::ui::viewport
