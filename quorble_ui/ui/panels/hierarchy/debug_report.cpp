#include "ui/panels/hierarchy/debug_report.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "render/frame_stats.h"

namespace quorble::ui::panels::hierarchy {

namespace {

void report_ms(std::string& out, std::string_view label, double ms) {
  fmt::format_to(std::back_inserter(out), "{}: {:.3f}ms\n", label, ms);
}
void report_count(std::string& out, std::string_view label, std::uint64_t count) {
  fmt::format_to(std::back_inserter(out), "{}: {}\n", label, count);
}

constexpr const char* kReportCachePhases[8] = {"  l1_probe",  "  l2_probe",   "  ram_clone",  "  decode_cpu",
                                               "  disk_read", "  disk_touch", "  ram_insert", "  gpu_upload"};

}  // namespace

double DebugFrameFigures::cpu_total_ms() const noexcept { return property_ms + prepare_ms + paint_ms; }
double DebugFrameFigures::wait_estimate_ms() const noexcept { return std::max(total_ms - cpu_total_ms(), 0.0); }
double DebugFrameFigures::render_setup_other_ms() const noexcept {
  return std::max(render_setup_ms - (cache_maintenance_ms + cache_config_sync_ms + layer_collect_ms + preview_hash_ms +
                                     geometry_prepare_ms + precomp_prepare_ms),
                  0.0);
}
double DebugFrameFigures::cache_lookup_other_ms() const noexcept {
  double parts = 0.0;
  for (const double ms : cache_phase_ms) parts += ms;
  return std::max(preview_cache_lookup_ms - parts, 0.0);
}
double DebugFrameFigures::scene_other_ms() const noexcept {
  const double graph = graph_build_ms + graph_sort_ms + graph_clear_ms + graph_content_ms + graph_effect_ms +
                       graph_output_ms + graph_composite_ms + graph_cleanup_ms;
  return std::max(scene_render_ms - (graph + preview_cache_lookup_ms + preview_cache_store_ms), 0.0);
}
double DebugFrameFigures::ui_other_ms() const noexcept { return std::max(ui_total_ms - draw_ui_ms - ui_gpu_ms, 0.0); }

DebugFrameFigures debug_frame_figures(const editor_state::FrameStats& s, const render::FrameRenderStats* r) {
  DebugFrameFigures f;
  f.total_ms = s.total_ms;
  f.update_frame_ms = s.update_ms;
  f.surface_sync_ms = s.surface_sync_ms;
  f.render_setup_ms = s.setup_ms;
  f.cache_maintenance_ms = s.setup_maintenance_ms;
  f.cache_config_sync_ms = s.setup_config_ms;
  f.layer_collect_ms = s.setup_collect_ms;
  f.preview_hash_ms = s.setup_hash_ms;
  f.geometry_prepare_ms = s.setup_geo_ms;
  f.precomp_prepare_ms = s.setup_precomp_ms;
  f.flush_ms = s.flush_ms;
  f.prerender_ms = s.prerender_ms;
  f.display_wait_estimate_ms = s.surface_wait_ms;
  f.surface_acquire_api_ms = s.surface_acquire_ms;
  f.surface_view_ms = s.surface_view_ms;
  f.encoder_create_ms = s.surface_encoder_ms;
  f.submit_present_ms = s.submit_ms;
  f.idle_encode_ms = s.idle_ms;
  f.color_pick_ms = s.aux_color_ms;
  f.screenshot_ms = s.aux_screenshot_ms;
  f.render_finalize_ms = s.finalize_ms;
  f.unaccounted_ms = s.unaccounted_ms();
  f.scene_render_ms = s.scene_ms;
  f.ui_total_ms = s.ui_ms;
  f.idle_encode_ram_entries = s.idle_ram_count;
  f.idle_encode_disk_entries = s.idle_disk_count;
  if (r != nullptr) {
    f.prepare_ms = r->prepare_ms;
    f.paint_ms = r->graph_execute_ms;
    f.graph_build_ms = r->graph_build_ms;
    f.graph_sort_ms = r->graph_sort_ms;
    f.graph_clear_ms = r->graph_clear_ms;
    f.graph_content_ms = r->graph_content_ms;
    f.graph_effect_ms = r->graph_effect_ms;
    f.graph_output_ms = r->graph_output_ms;
    f.graph_composite_ms = r->graph_composite_ms;
    f.graph_cleanup_ms = r->graph_cleanup_ms;
    f.render_passes = r->render_pass_count;
    f.draw_calls = r->draw_call_count;
    f.effect_apply_calls = r->effect_node_count;
    f.texture_copies = r->texture_copy_count;
    f.buffers_created = r->buffer_create_count;
    f.buffer_write_calls = r->buffer_write_count;
    f.buffer_write_bytes = r->buffer_upload_bytes;
    f.graph_content_nodes = r->content_node_count;
    f.graph_effect_nodes = r->effect_node_count;
    f.graph_output_nodes = r->output_node_count;
    f.preview_cache_hit = r->from_preview_cache != 0;
    f.preview_cache_lookup_ms = r->cache_lookup_ms;
    f.preview_cache_store_ms = r->cache_insert_ms;
    std::copy(r->cache_timings.begin(), r->cache_timings.end(), std::begin(f.cache_phase_ms));
  }
  return f;
}

std::string debug_report_text(const DebugReportInputs& in) {
  const DebugFrameFigures& f = in.figures;
  std::string out;
  out.reserve(4096);
  out += "Quorble Debug Report\n=====================\n";
  out += "[Composition]\n";
  report_count(out, "entities", in.entities);
  fmt::format_to(std::back_inserter(out), "time: {:.3f}s\n", in.time);
  fmt::format_to(std::back_inserter(out), "playing: {}\n", in.playing ? "true" : "false");
  fmt::format_to(std::back_inserter(out), "app_fps: {:.2f}\n", in.app_fps);
  fmt::format_to(std::back_inserter(out), "app_frame_time: {:.3f}ms\n", in.app_frame_time * 1000.0);
  fmt::format_to(std::back_inserter(out), "composition_fps: {:.2f}\n", in.composition_fps);
  fmt::format_to(std::back_inserter(out), "composition_frame_time: {:.3f}ms\n", in.composition_frame_time * 1000.0);

  out += "\n[Frame timing]\n";
  report_ms(out, "total", f.total_ms);
  report_ms(out, "cpu_total", f.cpu_total_ms());
  report_ms(out, "wait_estimate", f.wait_estimate_ms());
  report_ms(out, "property", f.property_ms);
  report_ms(out, "prepare", f.prepare_ms);
  report_ms(out, "paint", f.paint_ms);

  out += "\n[Frame phases]\n";
  report_ms(out, "update_frame", f.update_frame_ms);
  report_ms(out, "surface_sync", f.surface_sync_ms);
  report_ms(out, "render_setup", f.render_setup_ms);
  report_ms(out, "  cache_maintenance", f.cache_maintenance_ms);
  report_ms(out, "  cache_config_sync", f.cache_config_sync_ms);
  report_ms(out, "  layer_collect", f.layer_collect_ms);
  report_ms(out, "  preview_hash", f.preview_hash_ms);
  report_ms(out, "  geometry_prepare", f.geometry_prepare_ms);
  report_ms(out, "  precomp_prepare", f.precomp_prepare_ms);
  report_ms(out, "  render_setup_other", f.render_setup_other_ms());
  report_ms(out, "flush", f.flush_ms);
  report_ms(out, "prerender", f.prerender_ms);
  report_ms(out, "get_texture", f.get_texture_ms);
  report_ms(out, "display_wait_estimate", f.display_wait_estimate_ms);
  report_ms(out, "surface_acquire_api", f.surface_acquire_api_ms);
  report_ms(out, "surface_view", f.surface_view_ms);
  report_ms(out, "encoder_create", f.encoder_create_ms);
  report_ms(out, "submit_present", f.submit_present_ms);
  report_ms(out, "idle_encode", f.idle_encode_ms);
  report_ms(out, "color_pick", f.color_pick_ms);
  report_ms(out, "screenshot", f.screenshot_ms);
  report_ms(out, "render_finalize", f.render_finalize_ms);
  report_ms(out, "unaccounted", f.unaccounted_ms);

  out += "\n[Scene / UI phases]\n";
  report_ms(out, "scene_render", f.scene_render_ms);
  report_ms(out, "  graph_build", f.graph_build_ms);
  report_ms(out, "  graph_sort", f.graph_sort_ms);
  report_ms(out, "  graph_clear", f.graph_clear_ms);
  report_ms(out, "  graph_content", f.graph_content_ms);
  report_ms(out, "  graph_effect", f.graph_effect_ms);
  report_ms(out, "  graph_output", f.graph_output_ms);
  report_ms(out, "  graph_composite", f.graph_composite_ms);
  report_ms(out, "  graph_cleanup", f.graph_cleanup_ms);
  report_ms(out, "  scene_other", f.scene_other_ms());
  report_ms(out, "ui_total", f.ui_total_ms);
  report_ms(out, "  draw_ui", f.draw_ui_ms);
  report_ms(out, "  imgui_gpu", f.ui_gpu_ms);
  report_ms(out, "  ui_other", f.ui_other_ms());

  out += "\n[Render commands]\n";
  report_count(out, "render_passes", f.render_passes);
  report_count(out, "draw_calls", f.draw_calls);
  report_count(out, "effect_apply_calls", f.effect_apply_calls);
  report_count(out, "texture_copies", f.texture_copies);
  report_count(out, "bind_groups_created", f.bind_groups_created);
  report_count(out, "buffers_created", f.buffers_created);
  report_count(out, "buffer_write_calls", f.buffer_write_calls);
  report_count(out, "buffer_write_bytes", f.buffer_write_bytes);
  report_count(out, "normal_batch_layers", f.normal_batch_layers);
  report_count(out, "normal_batch_flushes", f.normal_batch_flushes);
  report_count(out, "normal_single_layers", f.normal_single_layers);

  out += "\n[Graph nodes]\n";
  report_count(out, "content", f.graph_content_nodes);
  report_count(out, "effect", f.graph_effect_nodes);
  report_count(out, "output", f.graph_output_nodes);

  out += "\n[Preview cache]\n";
  fmt::format_to(std::back_inserter(out), "hit: {}\n", f.preview_cache_hit ? "true" : "false");
  report_ms(out, "lookup", f.preview_cache_lookup_ms);
  for (std::size_t i = 0; i < std::size(kReportCachePhases); ++i) report_ms(out, kReportCachePhases[i], f.cache_phase_ms[i]);
  report_ms(out, "  lookup_other", f.cache_lookup_other_ms());
  report_ms(out, "store", f.preview_cache_store_ms);
  report_count(out, "idle_encode_ram_entries", f.idle_encode_ram_entries);
  report_count(out, "idle_encode_disk_entries", f.idle_encode_disk_entries);

  out += "\n[UI panel times]\n";
  for (const DebugPanelTab& t : kDebugPanelTabs) {
    const auto found = in.tab_ms.find(t.tab);
    report_ms(out, t.name, found == in.tab_ms.end() ? 0.0 : found->second);
  }
  return out;
}

std::string debug_report(const core::Composition& composition, const editor_state::EditorState& state,
                         const render::FrameRenderStats* render_stats) {
  DebugReportInputs in;
  in.entities = composition.entity_count();
  in.time = state.current_time;
  in.playing = state.is_playing;
  in.app_fps = state.app_fps;
  in.app_frame_time = state.app_frame_time;
  in.composition_fps = state.composition_fps;
  in.composition_frame_time = state.composition_frame_time;
  in.figures = debug_frame_figures(state.frame_stats, render_stats);
  in.tab_ms = state.displayed_tab_draw_ms;
  return debug_report_text(in);
}

}  // namespace quorble::ui::panels::hierarchy
