#include "ui/panels/timeline/layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/panels/timeline/selection.h"

namespace quorble::ui::panels::timeline {

double latest_layer_end(const core::Composition& composition) {
  double end = 0.0;
  for (const core::EntityId layer : composition.scene_graph.layer_order) {
    if (const auto* meta = composition.get_layer(layer)) {
      const double e = meta->start_time + meta->duration;
      if (std::isfinite(e)) end = std::max(end, e);
    }
  }
  return end;
}

float track_content_width(float zoom, double duration, double latest_end) {
  double span = 1.0;
  if (std::isfinite(duration)) span = std::max(span, duration);
  if (std::isfinite(latest_end)) span = std::max(span, latest_end);
  const double z = std::isfinite(zoom) ? std::max(static_cast<double>(zoom), 1.0) : 1.0;
  return static_cast<float>(std::max(z * span, static_cast<double>(kMinContentWidth)));
}

double snap_time_to_frame(double t, std::uint32_t fps) {
  if (fps == 0) return t;
  const double f = static_cast<double>(fps);
  return std::round(t * f) / f;
}

float dragged_label_column_width(float width, float delta_x, float ui_scale) {
  const float scale = ui_scale > 0.0f ? ui_scale : 1.0f;
  float w = width + delta_x / scale;
  if (std::isnan(w)) w = width;
  return std::min(std::max(w, kMinLabelColumnWidth), kMaxLabelColumnWidth);
}

float apply_pending_scroll(float scroll, float pending) { return std::max(scroll + pending, 0.0f); }

float reveal_and_clamp_scroll_y(float scroll_y, std::optional<core::EntityId> reveal, const std::vector<TimelineRow>& rows,
                                float row_height, float header_height, float area_height) {
  if (reveal) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].property || rows[i].entity != *reveal) continue;
      const float y = static_cast<float>(i) * row_height;
      const float visible = std::max(area_height - header_height, row_height);
      if (y < scroll_y) {
        scroll_y = y;
      } else if (y + row_height > scroll_y + visible) {
        scroll_y = std::max(y + row_height - visible, 0.0f);
      }
      break;
    }
  }
  const float rows_height = static_cast<float>(rows.size()) * row_height;
  const float max_scroll = std::max(std::max(header_height + rows_height + kRowsBottomSlack, area_height) - area_height, 0.0f);
  if (std::isnan(scroll_y)) return 0.0f;
  return std::clamp(scroll_y, 0.0f, max_scroll);
}

double scrub_time(float x, float track_origin, float pixels_per_second, std::uint32_t fps) {
  double t = pixels_per_second > 0.0f ? (static_cast<double>(x) - track_origin) / pixels_per_second : 0.0;
  if (!(t > 0.0)) t = 0.0;
  return snap_time_to_frame(t, fps);
}

std::optional<std::pair<double, double>> visible_work_area(std::optional<std::pair<double, double>> range,
                                                           double duration) {
  if (!range) return std::nullopt;
  const double d = std::isfinite(duration) && duration > 0.0 ? duration : 0.0;
  const double in = std::clamp(range->first, 0.0, d);
  const double out = std::clamp(range->second, 0.0, d);
  if (!std::isfinite(in) || !std::isfinite(out) || !(in < out)) return std::nullopt;
  return std::pair{in, out};
}

RulerPlan plan_ruler(std::uint32_t fps, float pixels_per_second) {
  RulerPlan plan;
  plan.fps = fps <= 1 ? 1 : fps;
  const float p = pixels_per_second / static_cast<float>(plan.fps);
  if (p >= 8.0f) {
    plan.frame_mode = true;
    const auto n = static_cast<std::uint32_t>(std::max(std::ceil(60.0f / p), 1.0f));
    plan.step = n;
    for (std::uint32_t candidate : {1u, 2u, 5u, 10u, 15u, 30u, 60u, 120u}) {
      if (candidate >= n) {
        plan.step = candidate;
        break;
      }
    }
    return plan;
  }
  if (pixels_per_second >= 60.0f) {
    plan.step = 1;
  } else if (2.0f * pixels_per_second >= 60.0f) {
    plan.step = 2;
  } else if (5.0f * pixels_per_second >= 60.0f) {
    plan.step = 5;
  } else {
    plan.step = 10;
  }
  return plan;
}

std::string frame_tick_label(std::uint64_t frame, std::uint32_t fps) {
  const std::uint64_t f = fps <= 1 ? 1 : fps;
  return fmt::format("{}:{:02}", frame / f, frame % f);
}

BackgroundClick classify_background_click(const BackgroundClickGeometry& g) {
  const float rows_start = g.content_top + g.header_height;
  const float rows_end = rows_start + static_cast<float>(g.row_count) * g.row_height;
  const bool within_rows = g.y >= rows_start && g.y <= rows_end;
  const bool in_track = g.y >= g.rows_top && g.x >= g.label_edge;
  if (!g.on_keyframe && in_track) return BackgroundClick::Keyframes;
  if (g.y > g.rows_top && !within_rows) return BackgroundClick::All;
  return BackgroundClick::Nothing;
}

void apply_background_click(editor_state::EditorState& state, BackgroundClick click) {
  if (std::exchange(state.timeline.click_consumed, false)) return;
  if (click == BackgroundClick::Keyframes) clear_timeline_keyframe_selection(state);
  if (click == BackgroundClick::All) clear_timeline_all_selection(state);
}

}  // namespace quorble::ui::panels::timeline
