#pragma once

// The per-frame statistics a frame render fills and hands back with its
// diagnostics: the frame renderer's own cache timings and the renderer's
// draw and upload counters.

#include <array>
#include <cstdint>

namespace quorble::render {

struct FrameRenderStats {
  double cache_lookup_ms = 0.0;
  double cache_insert_ms = 0.0;
  std::array<double, 8> cache_timings{};
  std::uint32_t texture_copy_count = 0;
  std::uint8_t from_preview_cache = 0;
  // Filled by the graph run.
  double prepare_ms = 0.0;
  double graph_build_ms = 0.0;
  double graph_execute_ms = 0.0;
  // Whether the composition's cached graph was reused, and whether its
  // static plan was built or used this frame.
  bool graph_cache_hit = false;
  bool static_plan_built = false;
  bool static_plan_used = false;
  std::uint32_t nodes_executed = 0;
  std::uint32_t layers_drawn = 0;
  std::uint32_t render_pass_count = 0;
  std::uint32_t draw_call_count = 0;
  std::uint32_t buffer_create_count = 0;
  std::uint32_t buffer_write_count = 0;
  std::uint64_t buffer_upload_bytes = 0;
};

}  // namespace quorble::render
