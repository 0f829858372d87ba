#include "ui/panels/hierarchy/hierarchy_panel.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <memory>

#include <fmt/format.h>

#include "command/actions/composition.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "render/renderer.h"
#include "ui/components/action.h"
#include "ui/components/form.h"
#include "ui/components/kit_theme.h"
#include "ui/components/panel.h"
#include "ui/components/switch.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/hierarchy/debug_report.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"

namespace quorble::ui::panels::hierarchy {

namespace {

constexpr std::uint32_t kDebugCopyGlyph = 0xEA7A;
constexpr std::uint32_t kDebugReloadGlyph = 0xEB13;
constexpr std::uint32_t kDebugPauseGlyph = 0xED45;
constexpr std::uint32_t kDebugPlayGlyph = 0xED46;
constexpr float kDebugToastSecs = 2.4f;
constexpr double kDebugMegabyte = 1048576.0;

ImU32 debug_color(theme::Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

ImU32 debug_level_color(const components::KitTheme& k, double ms) {
  switch (debug_time_level(ms)) {
    case 2: return debug_color(k.color.error);
    case 1: return debug_color(k.color.warning);
    default: return debug_color(k.color.text_muted);
  }
}

void debug_text(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }
void debug_colored(ImU32 color, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  debug_text(text);
  ImGui::PopStyleColor();
}
std::string debug_ms2(double v) { return fmt::format("{:.2f}", v); }
std::string debug_fixed1(double v) { return fmt::format("{:.1f}", v); }

bool debug_icon_button(toolkit::Context& ui, std::uint32_t glyph, std::string_view tooltip) {
  return components::icon_action_sized(ui, glyph, std::nullopt, true, tooltip, 28.0f, 28.0f,
                                       components::kit_theme(ui).icon_size)
      .clicked;
}

void apply_debug_config(core::Composition& composition, editor_state::EditorState& state,
                        command::CommandHistory& history, core::CompositionConfig config) {
  config.msaa_sample_count = config.msaa_sample_count == 1 ? 1 : 4;
  (void)history.execute(std::make_unique<command::SetCompositionConfigCommand>(config), composition);
  state.repaint_requested = true;
}

void draw_debug_composition_settings(toolkit::Context& ui, core::Composition& composition,
                                     editor_state::EditorState& state, command::CommandHistory& history) {
  const auto language = state.ui_language;
  core::CompositionConfig config = composition.config;
  components::field_row(ui, i18n::tr(language, "common.duration"), true, [&] {
    ImGui::SetNextItemWidth(112.0f);
    double duration = config.duration;
    if (ImGui::DragScalar("##duration", ImGuiDataType_Double, &duration, 0.01f, nullptr, nullptr, "%.2f s")) {
      auto next = composition.config;
      next.duration = duration;
      apply_debug_config(composition, state, history, next);
    }
  });
  components::field_row(ui, i18n::tr(language, "common.frame_rate"), true, [&] {
    ImGui::SetNextItemWidth(112.0f);
    std::uint32_t rate = config.frame_rate;
    const std::uint32_t lo = 1, hi = 240;
    if (ImGui::DragScalar("##fps", ImGuiDataType_U32, &rate, 1.0f, &lo, &hi, "%u fps", ImGuiSliderFlags_AlwaysClamp)) {
      auto next = composition.config;
      next.frame_rate = std::clamp(rate, lo, hi);
      apply_debug_config(composition, state, history, next);
    }
  });
  ImGui::Separator();
  components::section_label(ui, i18n::tr(language, "camera.title"));
  const auto triple = [&](std::string_view key, std::array<float, 3> values, float speed, const char* suffix,
                          std::array<float, 3> core::CompositionConfig::*field) {
    components::field_row(ui, i18n::tf(language, key, {}), true, [&] {
      bool changed = false;
      static constexpr const char* kAxes[3] = {"X %.1f", "Y %.1f", "Z %.1f"};
      for (int i = 0; i < 3; ++i) {
        if (i > 0) ImGui::SameLine();
        ImGui::PushID(i);
        ImGui::SetNextItemWidth(76.0f);
        const std::string format = std::string(kAxes[i]) + suffix;
        changed |= ImGui::DragFloat("##axis", &values[static_cast<std::size_t>(i)], speed, 0.0f, 0.0f, format.c_str());
        ImGui::PopID();
      }
      if (changed) {
        auto next = composition.config;
        next.*field = values;
        apply_debug_config(composition, state, history, next);
      }
    });
  };
  ImGui::PushID("camera-position");
  triple("camera.position", config.camera_position, 1.0f, "", &core::CompositionConfig::camera_position);
  ImGui::PopID();
  ImGui::PushID("camera-rotation");
  triple("camera.rotation", config.camera_rotation_deg, 0.5f, "\xC2\xB0", &core::CompositionConfig::camera_rotation_deg);
  ImGui::PopID();
  components::field_row(ui, i18n::tr(language, "camera.fov"), true, [&] {
    ImGui::SetNextItemWidth(112.0f);
    float fov = config.camera_fov_deg;
    if (ImGui::DragFloat("##fov", &fov, 0.2f, 10.0f, 120.0f, "%.1f", ImGuiSliderFlags_AlwaysClamp)) {
      auto next = composition.config;
      next.camera_fov_deg = std::clamp(fov, 10.0f, 120.0f);
      apply_debug_config(composition, state, history, next);
    }
  });
}

void draw_debug_performance(toolkit::Context& ui, editor_state::EditorState& state,
                            const render::FrameRenderStats* render_stats, double composition_rate) {
  const auto language = state.ui_language;
  const components::KitTheme k = components::kit_theme(ui);
  refresh_debug_snapshot(state, std::chrono::steady_clock::now());
  const DebugFrameFigures f = debug_frame_figures(state.displayed_frame_stats, render_stats);
  debug_text(i18n::tf(language, "hierarchy.stage_property", {{"ms", debug_ms2(f.property_ms)}}));
  debug_text(i18n::tf(language, "hierarchy.stage_prepare", {{"ms", debug_ms2(f.prepare_ms)}}));
  debug_text(i18n::tf(language, "hierarchy.stage_paint", {{"ms", debug_ms2(f.paint_ms)}}));
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  debug_text(i18n::tr(language, "hierarchy.command_stats"));
  const auto n = [](std::uint64_t v) { return std::to_string(v); };
  debug_text(i18n::tf(language, "hierarchy.stats_pass",
                      {{"pass", n(f.render_passes)}, {"draw", n(f.draw_calls)}, {"effect", n(f.effect_apply_calls)},
                       {"copy", n(f.texture_copies)}}));
  debug_text(i18n::tf(language, "hierarchy.stats_create",
                      {{"buffer", n(f.buffers_created)}, {"bind_group", n(f.bind_groups_created)}}));
  debug_text(i18n::tf(language, "hierarchy.stats_write_buffer",
                      {{"calls", n(f.buffer_write_calls)},
                       {"kb", debug_fixed1(static_cast<double>(f.buffer_write_bytes) / 1024.0)}}));
  debug_text(i18n::tf(language, "hierarchy.stats_graph_nodes",
                      {{"content", n(f.graph_content_nodes)}, {"effect", n(f.graph_effect_nodes)},
                       {"output", n(f.graph_output_nodes)}}));
  debug_text(i18n::tf(language, "hierarchy.stats_normal_batch",
                      {{"layers", n(f.normal_batch_layers)}, {"flush", n(f.normal_batch_flushes)},
                       {"single", n(f.normal_single_layers)}}));
  debug_text(f.preview_cache_hit ? i18n::tr(language, "hierarchy.preview_cache_hit_yes")
                                 : i18n::tr(language, "hierarchy.preview_cache_hit_no"));
  ImGui::Separator();
  debug_text(i18n::tf(language, "hierarchy.cpu_total_ms", {{"ms", debug_ms2(f.cpu_total_ms())}}));
  debug_text(i18n::tf(language, "hierarchy.wait_vsync_ms", {{"ms", debug_ms2(f.wait_estimate_ms())}}));
  ImGui::Separator();
  debug_text(i18n::tr(language, "hierarchy.phase_breakdown"));
  const std::array<std::pair<const char*, double>, 44> phases = {{
      {"update_frame", f.update_frame_ms},
      {"surface_sync", f.surface_sync_ms},
      {"render_setup", f.render_setup_ms},
      {"cache_maintenance", f.cache_maintenance_ms},
      {"cache_config_sync", f.cache_config_sync_ms},
      {"layer_collect", f.layer_collect_ms},
      {"preview_hash", f.preview_hash_ms},
      {"geometry_prepare", f.geometry_prepare_ms},
      {"precomp_prepare", f.precomp_prepare_ms},
      {"render_setup_other", f.render_setup_other_ms()},
      {"flush", f.flush_ms},
      {"prerender", f.prerender_ms},
      {"display_wait_estimate", f.display_wait_estimate_ms},
      {"surface_acquire_api", f.surface_acquire_api_ms},
      {"surface_view", f.surface_view_ms},
      {"encoder_create", f.encoder_create_ms},
      {"cache_l1_probe", f.cache_phase_ms[0]},
      {"cache_l2_probe", f.cache_phase_ms[1]},
      {"cache_ram_clone", f.cache_phase_ms[2]},
      {"cache_decode_cpu", f.cache_phase_ms[3]},
      {"cache_disk_read", f.cache_phase_ms[4]},
      {"cache_disk_touch", f.cache_phase_ms[5]},
      {"cache_ram_insert", f.cache_phase_ms[6]},
      {"cache_gpu_upload", f.cache_phase_ms[7]},
      {"cache_lookup_other", f.cache_lookup_other_ms()},
      {"preview_cache_store", f.preview_cache_store_ms},
      {"graph_build", f.graph_build_ms},
      {"graph_sort", f.graph_sort_ms},
      {"graph_clear", f.graph_clear_ms},
      {"graph_content", f.graph_content_ms},
      {"graph_effect", f.graph_effect_ms},
      {"graph_output", f.graph_output_ms},
      {"graph_composite", f.graph_composite_ms},
      {"graph_cleanup", f.graph_cleanup_ms},
      {"scene_other", f.scene_other_ms()},
      {"draw_ui", f.draw_ui_ms},
      {"ui_gpu", f.ui_gpu_ms},
      {"ui_other", f.ui_other_ms()},
      {"submit_present", f.submit_present_ms},
      {"idle_encode", f.idle_encode_ms},
      {"color_pick", f.color_pick_ms},
      {"screenshot", f.screenshot_ms},
      {"render_finalize", f.render_finalize_ms},
      {"unaccounted", f.unaccounted_ms},
  }};
  for (const auto& [suffix, ms] : phases) {
    const std::string label = i18n::tf(language, std::string("hierarchy.phase.") + suffix, {});
    debug_colored(debug_level_color(k, ms),
                  i18n::tf(language, "hierarchy.phase_line", {{"label", label}, {"ms", debug_ms2(ms)}}));
  }
  debug_text(i18n::tf(language, "hierarchy.idle_batch",
                      {{"ram", n(f.idle_encode_ram_entries)}, {"disk", n(f.idle_encode_disk_entries)}}));
  debug_colored(IM_COL32(0xA0, 0xA0, 0xA0, 0xFF), i18n::tr(language, "hierarchy.draw_ui_breakdown"));
  for (const DebugPanelTab& t : kDebugPanelTabs) {
    const auto found = state.displayed_tab_draw_ms.find(t.tab);
    const double ms = found == state.displayed_tab_draw_ms.end() ? 0.0 : found->second;
    debug_colored(found == state.displayed_tab_draw_ms.end() ? debug_color(k.color.text_muted)
                                                             : debug_level_color(k, ms),
                  debug_tab_time_line(t.name, ms));
  }
  ImGui::Separator();
  debug_text(i18n::tf(language, "hierarchy.total_ms", {{"ms", debug_ms2(f.total_ms)}}));
  ImGui::SameLine();
  const bool slow = state.displayed_app_fps < composition_rate;
  debug_colored(debug_color(slow ? k.color.error : k.color.success),
                i18n::tf(language, "hierarchy.fps_value", {{"fps", debug_fixed1(state.displayed_app_fps)}}));
}

void draw_debug_preview_cache(toolkit::Context& ui, const editor_state::EditorState& state, bool renderer_connected) {
  const auto language = state.ui_language;
  const auto& s = *state.render_cache_stats;
  const double gpu_mb = static_cast<double>(s.preview_gpu_bytes) / kDebugMegabyte;
  const double ram_mb = static_cast<double>(s.preview_ram_bytes) / kDebugMegabyte;
  const double limit_mb = static_cast<double>(s.preview_cache_budget) / kDebugMegabyte;
  const double gpu_frames = static_cast<double>(state.gpu_cached_frames.size());
  const double gpu_limit = static_cast<double>(state.vram_cache_limit_mb);
  debug_text(i18n::tr(language, "cache.preview.l1_vram"));
  debug_text(i18n::tf(language, "cache.l1.frames",
                      {{"current", std::to_string(state.gpu_cached_frames.size())},
                       {"limit", std::to_string(state.vram_cache_limit_mb)},
                       {"mb", debug_fixed1(gpu_mb)}}));
  ImGui::ProgressBar(static_cast<float>(std::min(gpu_frames / std::max(gpu_limit, 1.0), 1.0)), ImVec2(-1.0f, 0.0f), "");
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  debug_text(i18n::tr(language, "cache.preview.l2_ram"));
  debug_text(i18n::tf(language, "cache.l2.used", {{"used", debug_fixed1(ram_mb)}, {"limit", fmt::format("{:.0f}", limit_mb)}}));
  ImGui::ProgressBar(static_cast<float>(std::clamp(ram_mb / std::max(limit_mb, 1.0), 0.0, 1.0)), ImVec2(-1.0f, 0.0f), "");
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  debug_text(i18n::tr(language, "cache.preview.disk"));
  debug_text(i18n::tf(language, "cache.disk.frames", {{"count", std::to_string(s.disk_entries)}}));
  ImGui::Dummy(ImVec2(0.0f, 4.0f));
  debug_text(i18n::tf(language, "cache.total_used",
                      {{"total", debug_fixed1(gpu_mb + ram_mb)}, {"l2", debug_fixed1(ram_mb)},
                       {"limit", fmt::format("{:.0f}", limit_mb)}}));
  const std::uint64_t total = s.preview_hits + s.preview_misses;
  debug_text(i18n::tf(language, "cache.hit_summary",
                      {{"hits", std::to_string(s.preview_hits)}, {"total", std::to_string(total)},
                       {"rate", debug_fixed1(debug_hit_rate(s.preview_hits, s.preview_misses))}}));
  ImGui::Separator();
  debug_text(i18n::tr(language, "cache.compression.title"));
  if (renderer_connected) {
    debug_text(i18n::tr(language, "cache.compression.ram_raw"));
    components::description(ui, i18n::tr(language, "cache.compression.hint.lz4"));
  } else {
    debug_text(i18n::tr(language, "hierarchy.renderer_not_connected"));
  }
}

}  // namespace

bool refresh_debug_snapshot(editor_state::EditorState& state, std::chrono::steady_clock::time_point now) {
  if (now - state.displayed_stats_refreshed_at < kDebugSnapshotInterval) return false;
  state.displayed_frame_stats = state.frame_stats;
  state.displayed_app_fps = state.app_fps;
  state.displayed_app_frame_time = state.app_frame_time;
  state.displayed_composition_fps = state.composition_fps;
  state.displayed_composition_frame_time = state.composition_frame_time;
  state.displayed_tab_draw_ms = state.tab_draw_ms;
  state.displayed_stats_refreshed_at = now;
  return true;
}

void reset_debug_playhead(editor_state::EditorState& state) {
  state.request_playback(api::session::intent::Seek{0.0});
  state.request_playback(api::session::intent::SetPlaying{false});
  state.repaint_requested = true;
}

int debug_time_level(double ms) noexcept {
  if (ms > 4.0) return 2;
  if (ms > 1.5) return 1;
  return 0;
}

std::string debug_tab_time_line(std::string_view name, double ms) { return fmt::format("    {:<13}: {:6.2f}ms", name, ms); }

double debug_hit_rate(std::uint64_t hits, std::uint64_t misses) noexcept {
  const std::uint64_t total = hits + misses;
  return total == 0 ? 0.0 : static_cast<double>(hits) / static_cast<double>(total) * 100.0;
}

void draw_hierarchy_content(toolkit::Context& ui, system::UiRegion&, core::Composition& composition,
                            editor_state::EditorState& state, command::CommandHistory& history,
                            render::Renderer* renderer) {
  const auto language = state.ui_language;
  const render::FrameRenderStats* render_stats = renderer != nullptr ? &renderer->frame_stats : nullptr;
  ImGui::PushID("debug-panel");
  const std::string summary = i18n::tf(language, "hierarchy.summary",
                                       {{"count", std::to_string(composition.entity_count())},
                                        {"time", fmt::format("{:.2f}", state.current_time)}});
  components::panel_header(ui, i18n::tr(language, "panel.debug"), summary, [&] {
    if (debug_icon_button(ui, kDebugCopyGlyph, i18n::tr(language, "hierarchy.copy_report"))) {
      const std::string report = debug_report(composition, state, render_stats);
      SDL_SetClipboardText(report.c_str());
      state.push_toast(editor_state::ToastSeverity::Info, i18n::tr(language, "hierarchy.report_copied"),
                       kDebugToastSecs);
    }
    if (debug_icon_button(ui, kDebugReloadGlyph, i18n::tr(language, "hierarchy.reload_theme"))) {
      theme::apply_ui_scale(ui, theme::current_ui_scale(ui));
      state.repaint_requested = true;
    }
  });
  ImGui::Separator();
  const std::string settings_title = std::string(i18n::tr(language, "hierarchy.composition_settings"));
  if (ImGui::CollapsingHeader(settings_title.c_str())) draw_debug_composition_settings(ui, composition, state, history);
  ImGui::Separator();
  const std::string performance_title = std::string(i18n::tr(language, "hierarchy.performance"));
  if (ImGui::CollapsingHeader(performance_title.c_str())) {
    draw_debug_performance(ui, state, render_stats, static_cast<double>(composition.config.frame_rate));
  }
  if (state.render_cache_stats) {
    const std::string cache_title = std::string(i18n::tr(language, "cache.preview.title"));
    if (ImGui::CollapsingHeader(cache_title.c_str())) draw_debug_preview_cache(ui, state, renderer != nullptr);
  }
  ImGui::Separator();
  const bool playing = state.is_playing;
  if (debug_icon_button(ui, playing ? kDebugPauseGlyph : kDebugPlayGlyph,
                        playing ? i18n::tr(language, "playback.pause") : i18n::tr(language, "playback.play"))) {
    state.request_playback(api::session::intent::TogglePlaying{});
  }
  ImGui::SameLine();
  if (debug_icon_button(ui, kDebugReloadGlyph, i18n::tr(language, "playback.reset"))) reset_debug_playhead(state);
  const std::string priority = std::string(i18n::tr(language, "playback.cache_priority"));
  components::field_row(ui, priority, true, [&] {
    const auto toggled = components::switch_sized_labeled(ui, "debug-cache-priority-playback",
                                                          components::switch_state(state.timeline_cache_priority),
                                                          false, priority);
    if (toggled.new_value) {
      state.timeline_cache_priority = *toggled.new_value;
      state.repaint_requested = true;
    }
  });
  ImGui::PopID();
}

}  // namespace quorble::ui::panels::hierarchy
