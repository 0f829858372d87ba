#pragma once

// The timeline's pure layout rules: content width, scrolling, the time
// mapping and frame snapping, the column divider, the ruler's tick plan,
// the work area and the background click. The panel calls these each frame;
// tests call them without a window.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/types/entity.h"
#include "ui/panels/timeline/rows.h"

namespace quorble::core {
class Composition;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::panels::timeline {

inline constexpr float kMinContentWidth = 5000.0f;
inline constexpr float kMinLabelColumnWidth = 100.0f;
inline constexpr float kMaxLabelColumnWidth = 800.0f;
// Unscaled slack below the last row.
inline constexpr float kRowsBottomSlack = 20.0f;

// The largest start + duration over the layers in the layer order, 0 with none.
double latest_layer_end(const core::Composition& composition);
// max(max(zoom, 1) × max(duration, latest layer end, 1 s), 5000).
float track_content_width(float zoom, double duration, double latest_end);

// round(t × fps) / fps with halves away from zero; fps 0 snaps nothing.
double snap_time_to_frame(double t, std::uint32_t fps);

// The new label column width after dragging the divider by `delta_x` screen
// points at `ui_scale`, within 100..800 unscaled points.
float dragged_label_column_width(float width, float delta_x, float ui_scale);

// max(scroll + pending, 0).
float apply_pending_scroll(float scroll, float pending);

// The vertical scroll after a reveal request (none: unchanged) and the
// clamp to the rows' extent.
float reveal_and_clamp_scroll_y(float scroll_y, std::optional<core::EntityId> reveal, const std::vector<TimelineRow>& rows,
                                float row_height, float header_height, float area_height);

// A seek from the ruler at screen x: t(x) clamped at 0, snapped.
double scrub_time(float x, float track_origin, float pixels_per_second, std::uint32_t fps);

// The In/Out range the ruler draws: both ends clamped to [0, duration]
// (a non-finite or negative duration counts as 0); none when not in < out.
std::optional<std::pair<double, double>> visible_work_area(std::optional<std::pair<double, double>> range,
                                                           double duration);

// The ruler's major ticks: the frame (frame mode) or second (seconds mode)
// numbers that get a label, and the mode.
struct RulerPlan {
  bool frame_mode = false;
  // Frames per major tick (frame mode) or seconds per major tick.
  std::uint32_t step = 1;
  // The frame rate the ruler counts with (0 and 1 count as 1).
  std::uint32_t fps = 1;
};
RulerPlan plan_ruler(std::uint32_t fps, float pixels_per_second);
// The label of a major tick: "s:ff" in frame mode.
std::string frame_tick_label(std::uint64_t frame, std::uint32_t fps);

// What a click in the empty part of the body clears.
enum class BackgroundClick : std::uint8_t { Nothing, Keyframes, All };
struct BackgroundClickGeometry {
  float x = 0.0f, y = 0.0f;
  float content_top = 0.0f;   // C.top
  float rows_top = 0.0f;      // V.top + header height
  float label_edge = 0.0f;
  float header_height = 0.0f;
  float row_height = 0.0f;
  std::size_t row_count = 0;
  bool on_keyframe = false;
};
BackgroundClick classify_background_click(const BackgroundClickGeometry& g);
// Carries out a background click: the consumed flag is taken (read and
// cleared) here; a consumed click clears nothing.
void apply_background_click(editor_state::EditorState& state, BackgroundClick click);

}  // namespace quorble::ui::panels::timeline
