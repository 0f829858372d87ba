#pragma once

// The timings of one drawn frame in milliseconds, as the application shell
// measures them, and the two idle-preload counts.

#include <cstdint>

namespace quorble::editor_state {

struct FrameStats {
  double total_ms = 0.0;
  double update_ms = 0.0;
  double surface_sync_ms = 0.0;
  double surface_wait_ms = 0.0;
  double surface_acquire_ms = 0.0;
  double surface_view_ms = 0.0;
  double surface_encoder_ms = 0.0;
  double setup_ms = 0.0;
  // Parts of setup_ms.
  double setup_maintenance_ms = 0.0;
  double setup_config_ms = 0.0;
  double setup_collect_ms = 0.0;
  double setup_hash_ms = 0.0;
  double setup_geo_ms = 0.0;
  double setup_precomp_ms = 0.0;
  double flush_ms = 0.0;
  double prerender_ms = 0.0;
  double scene_ms = 0.0;
  double ui_ms = 0.0;
  double submit_ms = 0.0;
  double idle_ms = 0.0;
  std::uint32_t idle_ram_count = 0;
  std::uint32_t idle_disk_count = 0;
  double aux_color_ms = 0.0;
  double aux_screenshot_ms = 0.0;
  double finalize_ms = 0.0;

  // The sum of the sixteen top-level stages (setup's parts and the counts
  // not included).
  double accounted_ms() const noexcept;
  // total_ms less the accounted stages, never below 0.
  double unaccounted_ms() const noexcept;

  bool operator==(const FrameStats&) const = default;
};

}  // namespace quorble::editor_state
