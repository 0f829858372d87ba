#pragma once

// Painting the viewport's canvas: the composition image on its background,
// its border, the selected layers' boxes and the snap guides; the hint when
// no composition is open. Reads the editor state, changes nothing.

#include <array>
#include <cstdint>
#include <optional>

#include "core/components/metadata.h"
#include "core/types/entity.h"
#include "editor_state/panel_records.h"
#include "ui/theme/color.h"
#include "ui/viewport/selection.h"

struct ImDrawList;

namespace quorble::core {
class Composition;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::render {
class Renderer;
}
namespace quorble::ui::theme {
struct AppTheme;
}

namespace quorble::ui::viewport {

// Boxes narrower or lower than this (points) are shown at least this big.
inline constexpr float kSmallBoxThreshold = 8.0f;
inline constexpr float kSmallBoxSize = 12.0f;

theme::Color32 label_color(core::LayerLabelColor label);
// The stored label, else orange for a camera, else by content kind.
core::LayerLabelColor viewport_layer_label(const core::Composition& composition, core::EntityId layer);
// The primary layer's box in its full label colour, the others dimmed to
// 72 % with alpha 184.
theme::Color32 box_color(core::LayerLabelColor label, bool primary);

// Composition space to screen points over the image rectangle.
std::array<float, 2> composition_to_screen(const editor_state::ViewportRect& image, std::uint32_t width,
                                           std::array<float, 2> p);

// The screen corners of a nominally bounded layer's box (local bounds
// through its transform, or its projection for a 3-D layer), grown to the
// minimum size when tiny.
Quad nominal_box_corners(const core::Composition& composition, core::EntityId layer,
                         const editor_state::ViewportRect& image, std::uint32_t width, std::uint32_t height);

// The layers that get a box this frame, in layer order: selected (or
// primary) and active.
std::vector<core::EntityId> boxed_layers(const core::Composition& composition,
                                         const editor_state::EditorState& state);

struct CanvasColors {
  theme::Color32 checkerboard;
  theme::Color32 border_strong;
  theme::Color32 text_muted;
  theme::Color32 signal_active;
};
CanvasColors canvas_colors(const theme::AppTheme& theme);

// Paints the canvas area `area` (min x, min y, max x, max y). The renderer
// provides the measured boxes of visual layers; `srgb_target` tells the
// overlay how the UI's target encodes colour.
void draw_viewport_content(ImDrawList& draw_list, const CanvasColors& colors, std::string_view hint,
                           const core::Composition& composition, const editor_state::EditorState& state,
                           std::uint64_t texture, const render::Renderer* renderer,
                           const editor_state::ViewportRect& area, std::uint32_t width, std::uint32_t height);

}  // namespace quorble::ui::viewport
