// The second half of every redraw: decide whether the composition picture
// is needed, build the canonical frame when it is, run the UI pass, and
// measure the frame.
#include <algorithm>
#include <bit>
#include <cmath>

#include <spdlog/spdlog.h>

#include "app/app_log.h"
#include "app/gui_app.h"
#include <SDL_vulkan.h>
#include "core/base/log_target.h"
#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "render/cache/preview_cache/preview_cache.h"

namespace quorble::app {

namespace {



}  // namespace

std::uint64_t GuiApp::preview_cache_scope_hash() const {
  const auto path = document_path();
  return app::preview_cache_scope_hash(path ? std::optional<std::string_view>(*path) : std::nullopt,
                                       editor_composition());
}

std::vector<core::EntityId> GuiApp::measurable_layers() const {
  std::vector<core::EntityId> layers;
  const auto& composition = application.composition();
  for (const core::EntityId layer : composition.all_entities()) {
    const auto content = composition.get_content_raw(layer);
    if (!content) continue;
    const auto kind = content->kind();
    if (kind == core::ContentKind::Audio || kind == core::ContentKind::Adjustment || kind == core::ContentKind::Null) {
      continue;
    }
    layers.push_back(layer);
  }
  return layers;
}

std::pair<std::optional<FrameIdentity>, bool> GuiApp::frame_identity() {
  if (!validated_playback) {
    cached_frame_to_present.reset();
    return {std::nullopt, false};
  }
  const auto& composition = application.composition();
  const double fps = effective_fps(composition.config.frame_rate);
  const std::uint32_t frame = frame_index_at(composition.current_time, fps);
  const std::uint64_t version = composition.version_tracker.global_version();
  const auto cached = std::exchange(cached_frame_to_present, std::nullopt);
  if (cached && cached->composition_version == version && cached->frame == frame) {
    return {FrameIdentity{frame, cached->hash}, true};
  }
  auto& cache = renderer->render_cache.preview_cache();
  const bool busy = application.playback.playing || scrubbing || editor_drag || interaction_active;
  if (busy && !cache.has_frame_index(frame)) return {std::nullopt, false};
  std::uint64_t hash = 0;
  if (const auto validated = validated_frame_hash(validated_frame_hashes, version, frame)) {
    hash = *validated;
  } else {
    const auto [pw, ph] = preview_render_dimensions(state.preview_resolution_percent,
                                                    gpu->max_texture_dimension_2d(), composition.config.width,
                                                    composition.config.height);
    const std::uint64_t config = preview_config_only_hash(state.preview_resolution_percent, composition,
                                                          editor_composition(), composition.config.width,
                                                          composition.config.height, pw, ph);
    hash = combine_frame_hash(config, application.session.project.compute_frame_version_hash(
                                          composition.id, composition.current_time));
  }
  const bool hit = cache.has_frame(frame, hash);
  if (hit) record_validated_frame(validated_frame_hashes, version, frame, hash);
  return {FrameIdentity{frame, hash}, hit};
}

void GuiApp::request_visual_bounds() {
  auto& bounds = renderer->visual_bounds;
  bounds.requested_layers.clear();
  if (editor_composition()) {
    for (const auto layer : measurable_layers()) bounds.requested_layers.insert(layer);
  }
  const auto& composition = application.composition();
  const auto [pw, ph] = preview_render_dimensions(state.preview_resolution_percent, gpu->max_texture_dimension_2d(),
                                                  composition.config.width, composition.config.height);
  render::FrameKey key;
  key.composition_id = composition.id;
  key.revision = application.session.persistence.content_revision;
  key.version = composition.version_tracker.global_version();
  key.graph_revision = composition.structure_version;
  key.time_bits = std::bit_cast<std::uint64_t>(composition.current_time);
  key.composition_width = composition.config.width;
  key.composition_height = composition.config.height;
  key.render_width = pw;
  key.render_height = ph;
  bounds.pending = key;
  if (auto* frame = bounds.frames.get(key)) render::trim_frame(frame->layers, bounds.requested_layers);
}

tl::expected<void, render::RenderFailure> GuiApp::render(SDL_Window* window) {
  const Instant frame_start = Clock::now();
  ++frames_rendered;
  const bool playing = application.playback.playing;
  const bool busy = playing || scrubbing || editor_drag || interaction_active;
  const bool since_input_quiet = frame_start - last_input_at >= kInputQuiet;

  // 1. Idle.
  bool idle = false;
  if (prerender_ready && !playing && !scrubbing && !editor_drag && !interaction_active &&
      frame_start >= last_input_at && since_input_quiet) {
    idle = true;
  } else {
    idle = frame_start >= last_worker_wake_at && since_input_quiet;
  }

  // 2. Render gap.
  const double gap = ms_between(last_render_at, frame_start) / 1000.0;
  if (playing && gap > 1.0) {
    app_log()->warn("[FREEZE] render() gap {:.2f}s (expected <0.1s during playback) — update_frame blocked or event "
                    "loop stalled",
                    gap);
  }
  last_render_at = frame_start;

  // 3. The renderer's pool moves one frame on and frees finished buffers.
  renderer->pool.advance_frame();

  // 4-5. Sizes and timing of this frame.
  const std::uint32_t scale = std::clamp<std::uint32_t>(state.preview_resolution_percent, 25, 100);
  const bool scale_changed = state.preview_resolution_percent != last_preview_scale;
  const auto& composition = application.composition();
  const std::uint32_t cw = std::max<std::uint32_t>(composition.config.width, 1);
  const std::uint32_t ch = std::max<std::uint32_t>(composition.config.height, 1);
  const auto [pw, ph] = preview_render_dimensions(state.preview_resolution_percent, gpu->max_texture_dimension_2d(),
                                                  composition.config.width, composition.config.height);
  const double fps = effective_fps(composition.config.frame_rate);
  const double frame_ms = 1000.0 / fps;
  const std::uint32_t target_frame = frame_index_at(composition.current_time, fps);
  const bool playing_forward = playing && !scrubbing;
  const auto editor = editor_composition();
  const bool composition_size_changed = last_composition_size != std::array<std::uint32_t, 2>{cw, ch};
  const auto& texture = renderer->resources.composition;
  const bool preview_size_changed = !texture || texture->width != pw || texture->height != ph;
  app_log()->debug("Pending screenshots: [], current_time: {}", composition.current_time);

  // 7. Visual bounds.
  request_visual_bounds();
  const bool bounds_need = renderer->visual_bounds.needs_frame(composition);

  // 8. Draw-composition decision.
  const bool any_change = preview_size_changed || composition_size_changed || scale_changed;
  bool draw = false;
  if (playing_forward) {
    const bool new_frame = !last_rendered_frame || *last_rendered_frame != target_frame;
    draw = editor && (any_change || new_frame || play_every_frame || bounds_need);
    const double watch_gap = ms_between(render_gap_since, frame_start);
    if (draw) {
      if (watch_gap > 10.0 * frame_ms) {
        app_log()->warn("[FREEZE] composition resumed after {:.1f}ms gap during playback (target_frame={:.1f}ms, "
                        "comp_is_open={}, is_scrubbing={})",
                        watch_gap, frame_ms, editor.has_value(), scrubbing);
      }
      render_gap_since = frame_start;
    } else {
      const double since_last = ms_between(last_composition_render_at, frame_start);
      switch (undrawn_watch_line(watch_gap, frame_ms)) {
        case WatchLine::NotRendered:
          app_log()->warn("[FREEZE] composition NOT rendered for {:.1f}ms during playback (target_frame={:.1f}ms, "
                          "now-last_render={:.1f}ms, comp_is_open={}, is_scrubbing={})",
                          watch_gap, frame_ms, since_last, editor.has_value(), scrubbing);
          break;
        case WatchLine::StillNotRendered:
          app_log()->warn(
              "[FREEZE] composition still NOT rendered after {:.1f}ms during playback (now-last_render={:.1f}ms)",
              watch_gap, since_last);
          break;
        case WatchLine::None: break;
      }
    }
  } else {
    draw = editor && (any_change || std::fabs(composition.current_time - last_rendered_time) > 1e-6 || bounds_need ||
                      state.repaint_requested);
    render_gap_since = frame_start;
  }

  // 9. Validated playback is on unless an edit interaction runs.
  validated_playback = !editor_drag && !interaction_active;

  // 10. An edit of the active composition's history.
  const std::uint64_t history_revision = application.session.active_history.revision();
  if (history_revision != last_seen_history_revision) {
    last_seen_history_revision = history_revision;
    // STAND-IN: the cache coordination's reset for an edit comes with it.
  }

  // 13-14. STAND-IN: cache coordination and the diagnostic visit.
  const double maintenance_ms = 0.0;

  // 15. Frame-rate statistics.
  if (draw) {
    if (previous_composition_render_at) {
      const double interval = ms_between(*previous_composition_render_at, frame_start);
      playback_stats.last_interval_ms = interval;
      if (playing) {
        frame_interval_history.push_back(interval);
        while (frame_interval_history.size() > 120) frame_interval_history.pop_front();
      }
    }
    previous_composition_render_at = frame_start;
    if (fps_sample_frames != UINT32_MAX) ++fps_sample_frames;
    if (const double elapsed = ms_between(fps_sample_started_at, frame_start); elapsed >= 500.0) {
      playback_stats.composition_fps = static_cast<double>(fps_sample_frames) / (elapsed / 1000.0);
      if (!frame_interval_history.empty()) {
        std::vector<double> sorted(frame_interval_history.begin(), frame_interval_history.end());
        playback_stats.interval_p95_ms = percentile_95(sorted);
        playback_stats.interval_max_ms = sorted.back();
      }
      fps_sample_frames = 0;
      fps_sample_started_at = frame_start;
    }
    last_composition_render_at = frame_start;
    last_rendered_time = composition.current_time;
    state.repaint_requested = false;
  }

  // 16. Configuration.
  const Instant config_started = Clock::now();
  // The disk tier groups its files by project and editor composition.
  renderer->render_cache.preview_cache().set_scope_hash(preview_cache_scope_hash());
  const bool config_changed = renderer->update_config(composition.config);
  const AppliedRenderSize applied{cw, ch, pw, ph, state.preview_resolution_percent};
  bool rebind = scale_changed || config_changed || preview_size_changed;
  if (last_applied_render_size != applied) {
    last_preview_scale = state.preview_resolution_percent;
    last_composition_size = {cw, ch};
    if (preview_size_changed) {
      if (auto resized = renderer->set_composition_size(pw, ph); !resized) {
        app_log()->warn("Composition texture could not be resized: {}", resized.error());
      }
    }
    last_applied_render_size = applied;
  }
  if (rebind) rebind_composition_texture();
  const double config_ms = ms_between(config_started, Clock::now());

  // 17. The canonical frame.
  UiPassInputs inputs;
  inputs.draw_composition = draw;
  inputs.playing_forward = playing_forward;
  inputs.idle = idle;
  double hash_ms = 0.0, collect_ms = 0.0, geo_ms = 0.0;
  if (draw) {
    const Instant hash_started = Clock::now();
    const auto [identity, hit] = frame_identity();
    hash_ms = ms_between(hash_started, Clock::now());
    render::FrameRequest request;
    if (identity) request.cache_key = render::FrameCacheKey{identity->hash, identity->frame};
    request.source = "realtime-preview";
    request.preview_scale_percent = scale;
    request.revision = application.session.persistence.content_revision;
    request.time = composition.current_time;
    request.logical_width = cw;
    request.logical_height = ch;
    request.render_width = pw;
    request.render_height = ph;
    request.pipeline_version = render::kFramePipelineVersion;
    request.composition_id = composition.id;
    request.bypass_preview_cache = !identity.has_value();
    auto& project = application.session.project;
    const render::CompositionLookup lookup = [&project](std::uint32_t id) { return project.composition_mut(id); };
    const Instant collect_started = Clock::now();
    auto snapshot = render::EvaluationSnapshotBuilder::build(lookup, request);
    collect_ms = ms_between(collect_started, Clock::now());
    if (!snapshot) return tl::unexpected(snapshot.error());
    const Instant geo_started = Clock::now();
    auto prepared = frame_renderer->prepare(lookup, request, *snapshot);
    geo_ms = ms_between(geo_started, Clock::now());
    if (!prepared) return tl::unexpected(prepared.error());
    if (hit) {
      canonical_prepare_ms = 0.0;
      geo_ms = 0.0;
    } else {
      canonical_prepare_ms = collect_ms + geo_ms;
      app_log()->debug("[PERF] canonical frame prepare: snapshot={:.2f}ms, resources={:.2f}ms, layers={}", collect_ms,
                       geo_ms, snapshot->layer_data ? snapshot->layer_data->render_order.size() : 0);
    }
    inputs.canonical = CanonicalFrame{std::move(request), std::move(*snapshot), *prepared};
    inputs.cache_key = identity;
  }
  const double setup_ms = ms_between(frame_start, Clock::now());

  // 18. Flush: the cache's playing hint, and budgeted evictions.
  const Instant flush_started = Clock::now();
  auto& cache = renderer->render_cache.preview_cache();
  cache.playing_hint.store(busy, std::memory_order_release);
  if (playing_forward || idle) {
    cache.flush_pending_evictions(gpu->device, 8.0);
    const double took = ms_between(flush_started, Clock::now());
    if (playing_forward && took > 200.0) {
      app_log()->warn("[FREEZE] flush_pending_preview_evictions took {:.1f}ms during playback — is_playing hint may "
                      "be wrong",
                      took);
    }
  }
  const double flush_ms = ms_between(flush_started, Clock::now());

  // 19. STAND-IN: the background prerender step comes with its worker.
  if (idle) last_worker_wake_at = frame_start + std::chrono::milliseconds(50);

  // 20-21. The UI pass and its outcome.
  UiPassTimes times;
  const auto outcome = ui_pass(window, inputs, times);
  last_ui_pass_outcome = outcome ? std::nullopt : std::optional(outcome.error());
  last_ui_pass_times = times;
  if (!outcome && outcome.error() == render::RenderSurfaceError::Lost) {
    int w = 0, h = 0;
    SDL_Vulkan_GetDrawableSize(window, &w, &h);
    gpu->resize(static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0)));
  }

  // 22. Statistics.
  auto& stats = state.frame_stats;
  stats.surface_sync_ms = 0.0;
  stats.surface_wait_ms = times.wait_ms;
  stats.surface_acquire_ms = times.acquire_ms;
  stats.surface_view_ms = times.view_ms;
  stats.surface_encoder_ms = times.encoder_ms;
  stats.scene_ms = times.scene_ms;
  stats.ui_ms = times.ui_ms;
  stats.submit_ms = times.submit_ms;
  stats.idle_ms = times.idle_ms;
  stats.idle_ram_count = times.idle_ram;
  stats.idle_disk_count = times.idle_disk;
  stats.aux_color_ms = times.color_ms;
  stats.aux_screenshot_ms = times.screenshot_ms;
  stats.setup_ms = setup_ms;
  stats.setup_maintenance_ms = maintenance_ms;
  stats.setup_config_ms = config_ms;
  stats.setup_collect_ms = collect_ms;
  stats.setup_hash_ms = hash_ms;
  stats.setup_geo_ms = geo_ms;
  stats.setup_precomp_ms = 0.0;
  stats.flush_ms = flush_ms;
  stats.prerender_ms = 0.0;

  // 23. Playback transition, one frame late.
  if (playing != measured_advance) {
    if (playing) previous_composition_render_at.reset();
    measured_advance = playing;
  }

  // 24. Finalize.
  const Instant finalize_started = Clock::now();
  if (!previous_composition_render_at || ms_between(*previous_composition_render_at, finalize_started) > 1000.0) {
    frame_interval_history.clear();
    playback_stats.composition_fps = playback_stats.last_interval_ms = 0.0;
    playback_stats.interval_p95_ms = playback_stats.interval_max_ms = 0.0;
    fps_sample_frames = 0;
    fps_sample_started_at = finalize_started;
  }
  if (ui_fps_sample_frames != UINT32_MAX) ++ui_fps_sample_frames;
  if (const double elapsed = ms_between(ui_fps_sample_started_at, finalize_started); elapsed >= 500.0) {
    playback_stats.ui_fps = static_cast<double>(ui_fps_sample_frames) / (elapsed / 1000.0);
    ui_fps_sample_frames = 0;
    ui_fps_sample_started_at = finalize_started;
  }
  const Instant now = Clock::now();
  stats.finalize_ms = ms_between(finalize_started, now);
  stats.total_ms = ms_between(last_tick_at, now);
  playback_stats.frame_cpu_ms = stats.total_ms;
  if (now - last_frame_cpu_log_at >= std::chrono::seconds(1)) {
    if (app_log()->should_log(spdlog::level::warn)) {
      app_log()->warn(
          "[FRAME CPU] total={:.2f}ms accounted={:.2f}ms unaccounted={:.2f}ms | update={:.2f} surface=(sync={:.2f} "
          "wait={:.2f} acquire={:.2f} view={:.2f} encoder={:.2f}) setup={:.2f} (maintenance={:.2f} config={:.2f} "
          "collect={:.2f} hash={:.2f} geo={:.2f} precomp={:.2f}) | flush={:.2f} prerender={:.2f} scene={:.2f} "
          "ui={:.2f} submit={:.2f} idle={:.2f} (ram={} disk={}) aux=(color={:.2f} screenshot={:.2f}) finalize={:.2f}",
          stats.total_ms, stats.accounted_ms(), stats.unaccounted_ms(), stats.update_ms, stats.surface_sync_ms,
          stats.surface_wait_ms, stats.surface_acquire_ms, stats.surface_view_ms, stats.surface_encoder_ms,
          stats.setup_ms, stats.setup_maintenance_ms, stats.setup_config_ms, stats.setup_collect_ms,
          stats.setup_hash_ms, stats.setup_geo_ms, stats.setup_precomp_ms, stats.flush_ms, stats.prerender_ms,
          stats.scene_ms, stats.ui_ms, stats.submit_ms, stats.idle_ms, stats.idle_ram_count, stats.idle_disk_count,
          stats.aux_color_ms, stats.aux_screenshot_ms, stats.finalize_ms);
    }
    last_frame_cpu_log_at = now;
  }
  return {};
}

}  // namespace quorble::app
