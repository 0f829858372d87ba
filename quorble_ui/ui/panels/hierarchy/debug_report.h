#pragma once

// The plain-text debug report that the debug panel copies: the active
// composition, the frame's timing by phase, the render commands and graph
// nodes, the preview cache and the UI time of each panel. English only,
// built fresh on each request. The figures are gathered into one record
// first, so the panel and the report derive their "other" phases alike.

#include <cstdint>
#include <map>
#include <string>

#include "editor_state/tab.h"

namespace quorble::core {
class Composition;
}
namespace quorble::editor_state {
struct EditorState;
struct FrameStats;
}  // namespace quorble::editor_state
namespace quorble::render {
struct FrameRenderStats;
}

namespace quorble::ui::panels::hierarchy {

// One frame's figures in milliseconds and counts.
struct DebugFrameFigures {
  double total_ms = 0.0;
  double property_ms = 0.0;
  double prepare_ms = 0.0;
  double paint_ms = 0.0;
  double update_frame_ms = 0.0;
  double surface_sync_ms = 0.0;
  double render_setup_ms = 0.0;
  double cache_maintenance_ms = 0.0;
  double cache_config_sync_ms = 0.0;
  double layer_collect_ms = 0.0;
  double preview_hash_ms = 0.0;
  double geometry_prepare_ms = 0.0;
  double precomp_prepare_ms = 0.0;
  double flush_ms = 0.0;
  double prerender_ms = 0.0;
  double get_texture_ms = 0.0;
  double display_wait_estimate_ms = 0.0;
  double surface_acquire_api_ms = 0.0;
  double surface_view_ms = 0.0;
  double encoder_create_ms = 0.0;
  double submit_present_ms = 0.0;
  double idle_encode_ms = 0.0;
  double color_pick_ms = 0.0;
  double screenshot_ms = 0.0;
  double render_finalize_ms = 0.0;
  double unaccounted_ms = 0.0;
  double scene_render_ms = 0.0;
  double graph_build_ms = 0.0;
  double graph_sort_ms = 0.0;
  double graph_clear_ms = 0.0;
  double graph_content_ms = 0.0;
  double graph_effect_ms = 0.0;
  double graph_output_ms = 0.0;
  double graph_composite_ms = 0.0;
  double graph_cleanup_ms = 0.0;
  double ui_total_ms = 0.0;
  double draw_ui_ms = 0.0;
  double ui_gpu_ms = 0.0;
  std::uint64_t render_passes = 0;
  std::uint64_t draw_calls = 0;
  std::uint64_t effect_apply_calls = 0;
  std::uint64_t texture_copies = 0;
  std::uint64_t bind_groups_created = 0;
  std::uint64_t buffers_created = 0;
  std::uint64_t buffer_write_calls = 0;
  std::uint64_t buffer_write_bytes = 0;
  std::uint64_t normal_batch_layers = 0;
  std::uint64_t normal_batch_flushes = 0;
  std::uint64_t normal_single_layers = 0;
  std::uint64_t graph_content_nodes = 0;
  std::uint64_t graph_effect_nodes = 0;
  std::uint64_t graph_output_nodes = 0;
  bool preview_cache_hit = false;
  double preview_cache_lookup_ms = 0.0;
  // l1_probe, l2_probe, ram_clone, decode_cpu, disk_read, disk_touch,
  // ram_insert, gpu_upload.
  double cache_phase_ms[8] = {};
  double preview_cache_store_ms = 0.0;
  std::uint64_t idle_encode_ram_entries = 0;
  std::uint64_t idle_encode_disk_entries = 0;

  // The derived phases, never below 0.
  double cpu_total_ms() const noexcept;
  double wait_estimate_ms() const noexcept;
  double render_setup_other_ms() const noexcept;
  double cache_lookup_other_ms() const noexcept;
  double scene_other_ms() const noexcept;
  double ui_other_ms() const noexcept;
};

// The shell's frame timings and, when a renderer is connected, its
// statistics of the last frame.
DebugFrameFigures debug_frame_figures(const editor_state::FrameStats& stats,
                                      const render::FrameRenderStats* render_stats);

struct DebugReportInputs {
  std::uint64_t entities = 0;
  double time = 0.0;
  bool playing = false;
  double app_fps = 0.0;
  // Seconds.
  double app_frame_time = 0.0;
  double composition_fps = 0.0;
  double composition_frame_time = 0.0;
  DebugFrameFigures figures;
  // The debug panel's snapshot of the per-tab UI times.
  std::map<editor_state::Tab, double> tab_ms;
};

// The twelve panels of the UI time lines, with their short English names.
struct DebugPanelTab {
  editor_state::Tab tab;
  const char* name;
};
inline constexpr DebugPanelTab kDebugPanelTabs[] = {
    {editor_state::Tab::Timeline, "Timeline"},        {editor_state::Tab::Inspector, "Inspector"},
    {editor_state::Tab::Hierarchy, "Debug"},          {editor_state::Tab::Performance, "Performance"},
    {editor_state::Tab::GraphEditor, "Graph Editor"}, {editor_state::Tab::Expression, "Expression"},
    {editor_state::Tab::Viewport, "Viewport"},        {editor_state::Tab::ProjectPanel, "Project"},
    {editor_state::Tab::EffectsLibrary, "Effects"},   {editor_state::Tab::Alignment, "Align"},
    {editor_state::Tab::LayerStagger, "Stagger"},     {editor_state::Tab::UiLab, "UI Lab"},
};

std::string debug_report_text(const DebugReportInputs& inputs);
// The report of the live state: the live frame figures, the panel's
// snapshot of the UI times.
std::string debug_report(const core::Composition& composition, const editor_state::EditorState& state,
                         const render::FrameRenderStats* render_stats = nullptr);

}  // namespace quorble::ui::panels::hierarchy
