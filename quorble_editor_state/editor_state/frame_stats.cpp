#include "editor_state/frame_stats.h"

#include <cmath>

namespace quorble::editor_state {

double FrameStats::accounted_ms() const noexcept {
  return update_ms + surface_sync_ms + surface_wait_ms + surface_acquire_ms + surface_view_ms +
         surface_encoder_ms + setup_ms + flush_ms + prerender_ms + scene_ms + ui_ms + submit_ms + idle_ms +
         aux_color_ms + aux_screenshot_ms + finalize_ms;
}

double FrameStats::unaccounted_ms() const noexcept { return std::fmax(total_ms - accounted_ms(), 0.0); }

}  // namespace quorble::editor_state
