#include "editor_state/timeline.h"

#include <algorithm>
#include <cmath>

namespace quorble::editor_state {

namespace {

// NaN counts as the lower limit.
float clamp_zoom(float value) {
  return std::fmin(std::fmax(value, TimelineState::kMinPixelsPerSecond), TimelineState::kMaxPixelsPerSecond);
}

}  // namespace

void TimelineState::zoom_by(float factor, double anchor_time) {
  const float old_zoom = pixels_per_second;
  const float new_zoom = clamp_zoom(old_zoom * factor);
  pixels_per_second = new_zoom;
  const double shifted =
      static_cast<double>(scroll_offset[0]) + static_cast<double>(new_zoom - old_zoom) * anchor_time;
  scroll_offset[0] = std::isfinite(shifted) ? static_cast<float>(std::fmax(0.0, shifted)) : scroll_offset[0];
}

bool TimelineState::zoom_to_fit(double duration) {
  if (!track_area) return false;
  const double width = static_cast<double>((*track_area)[2] - (*track_area)[0]) - 24.0;
  pixels_per_second = clamp_zoom(static_cast<float>(width / std::fmax(duration, 0.001)));
  scroll_offset[0] = 0.0f;
  return true;
}

}  // namespace quorble::editor_state
