#pragma once

// Draws the open path edit over the viewport image: segments as dotted
// guide lines, anchors, the handles around selected or dragged anchors,
// the pen's handle preview and the selection rectangle.

#include <array>
#include <optional>
#include <vector>

#include "ui/path_editor/editing.h"
#include "ui/theme/color.h"

struct ImDrawList;

namespace quorble::ui::theme {
struct AppTheme;
}

namespace quorble::ui::path_editor {

struct PathOverlayColors {
  theme::Color32 segment{255, 213, 79, 255};
  theme::Color32 point{255, 255, 255, 255};
  theme::Color32 selected_point{208, 178, 69, 255};
  theme::Color32 handle{0, 255, 255, 255};
  theme::Color32 handle_active{255, 200, 0, 255};
  theme::Color32 selection_fill{255, 255, 255, 34};
  theme::Color32 selection_stroke{120, 120, 120, 255};
};
PathOverlayColors path_overlay_colors(const theme::AppTheme& theme);

// The centres of the dots along the polyline, `spacing` apart, starting at
// its first point.
std::vector<std::array<float, 2>> dotted_line_points(const std::vector<std::array<float, 2>>& points, float spacing);

// The guide colour: each channel of the segment colour times 0.8.
theme::Color32 guide_color(theme::Color32 segment);

void draw_guide_line(ImDrawList& painter, const std::vector<std::array<float, 2>>& points,
                     const PathOverlayColors& colors);

// One item: selected points of this item as (segment, kind).
void draw_path_overlay(ImDrawList& painter, const core::Path& path, const PathSpace& space,
                       const std::vector<editor_state::PathPointRef>& selected,
                       const std::optional<editor_state::PenDrag>& pen_preview, bool pen_shift,
                       const std::optional<editor_state::PathPointRef>& point_drag, const PathOverlayColors& colors);

void draw_path_marquee(ImDrawList& painter, const PathSpace& space, Vec2 a, Vec2 b, const PathOverlayColors& colors);

// Everything of one frame's overlay.
void draw_path_editing_overlay(ImDrawList& painter, const PathOverlayData& data, const PathOverlayColors& colors);

}  // namespace quorble::ui::path_editor
