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
  double graph_sort_ms = 0.0;
  double graph_clear_ms = 0.0;
  // Time spent encoding each kind of node, and handing node images back.
  double graph_content_ms = 0.0;
  double graph_effect_ms = 0.0;
  double graph_output_ms = 0.0;
  double graph_composite_ms = 0.0;
  double graph_cleanup_ms = 0.0;
  double graph_execute_ms = 0.0;
  // Whether the graph cache was consulted, whether the composition allows
  // keeping a graph at all, whether the cached graph or static plan was
  // reused, whether the static plan was built or used, and whether the
  // frame's graph had to be put together (built, or finished from a plan).
  bool graph_cache_checked = false;
  bool graph_cacheable = false;
  bool graph_cache_hit = false;
  bool static_plan_built = false;
  bool static_plan_used = false;
  bool graph_rebuilt = false;
  // Nodes executed, per kind (nested compositions' nodes included).
  std::uint32_t content_node_count = 0;
  std::uint32_t effect_node_count = 0;
  std::uint32_t output_node_count = 0;
  std::uint32_t nodes_executed = 0;
  std::uint32_t layers_drawn = 0;
  std::uint32_t render_pass_count = 0;
  std::uint32_t draw_call_count = 0;
  std::uint32_t buffer_create_count = 0;
  std::uint32_t buffer_write_count = 0;
  std::uint64_t buffer_upload_bytes = 0;
};

}  // namespace quorble::render
