// The preview-cache coordination of the frame render: the resets when the
// scale, sizes, settings, document, editor composition or playback change;
// the maintenance between frames (demotion, validation intake and
// requests, the disk status scan, disk preloading); and the background
// prerender step. Everything here runs on the main thread.
#include "app/cache_coordination.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "app/app_log.h"
#include "app/gui_app.h"
#include "core/base/log_target.h"
#include "core/composition/composition.h"
#include "export/coordinator/request.h"
#include "render/cache/preview_cache/preview_cache.h"

namespace quorble::app {

namespace {

namespace pcache = render::preview_cache;
constexpr std::uint64_t kCacheMiB = 1024ull * 1024ull;
constexpr std::uint64_t kMinDiskBudget = 256 * kCacheMiB;
constexpr std::chrono::milliseconds kMaintenanceInterval{250};
constexpr std::chrono::milliseconds kBusyMaintenanceInterval{16};
constexpr std::size_t kMaxPreloadsInFlight = 12;
constexpr std::size_t kMaxCachedSkipsPerTick = 64;

std::shared_ptr<spdlog::logger> cache_diag_log() { return core::target_logger("quorble.cache_diag"); }

std::uint64_t coordination_sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::string coordination_debug_id(std::optional<std::uint32_t> id) {
  return id ? fmt::format("Some({})", *id) : std::string("None");
}

Instant coordination_earlier(Instant at, std::chrono::milliseconds by) {
  return at.time_since_epoch() >= by ? at - by : at;
}

// The budgets playback and its end apply: RAM clamped, a disk floor, and a
// small GPU tier.
void coordination_playback_budgets(pcache::PreviewCache& cache) {
  cache.l2_budget_bytes = std::clamp<std::uint64_t>(cache.l2_budget_bytes, 64 * kCacheMiB, 16ull * 1024 * kCacheMiB);
  cache.disk_budget_bytes = std::max(cache.disk_budget_bytes, kMinDiskBudget);
  cache.l1_limit = 8;
}

pcache::PreviewCache* coordination_cache(render::Renderer& renderer) {
  return renderer.render_cache.preview_cache_if_made();
}

}  // namespace

// ---------------------------------------------------------------------------
// Window arithmetic

std::uint32_t saturating_frame_add(std::uint32_t a, std::uint64_t b) {
  const std::uint64_t sum = std::uint64_t{a} + std::min<std::uint64_t>(b, UINT32_MAX);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, UINT32_MAX));
}

std::uint64_t frames_in(double seconds, double fps) {
  const double frames = std::ceil(seconds * fps);
  if (!(frames > 0.0)) return 0;
  if (frames >= static_cast<double>(UINT32_MAX)) return UINT32_MAX;
  return static_cast<std::uint64_t>(frames);
}

std::uint32_t composition_frame_count(double duration, double fps) {
  if (!std::isfinite(duration)) duration = duration > 0 ? static_cast<double>(UINT32_MAX) : 0.0;
  return static_cast<std::uint32_t>(frames_in(std::max(duration, 0.0), fps));
}

std::uint32_t look_ahead_end(double duration, double fps, std::uint32_t playhead) {
  return std::min(composition_frame_count(duration, fps),
                  saturating_frame_add(playhead, frames_in(kCacheLookAheadSeconds, fps)));
}

std::uint32_t preload_window_end(double fps, std::uint32_t playhead, std::uint32_t cursor) {
  const std::uint32_t near_end = saturating_frame_add(playhead, frames_in(1.0, fps));
  if (cursor <= near_end) return near_end;
  return saturating_frame_add(playhead, frames_in(kCacheLookAheadSeconds, fps));
}

// ---------------------------------------------------------------------------
// Diagnostics visits

std::array<std::uint64_t, CacheDiagnosticVisit::kCounters> CacheDiagnosticVisit::read_counters() {
  auto& c = pcache::diag_counters();
  const auto r = [](const std::atomic<std::uint64_t>& v) { return v.load(std::memory_order_relaxed); };
  return {r(c.queued),         r(c.restored),      r(c.invalid),        r(c.missing),
          r(c.cancelled),      r(c.write_failed),  r(c.file_missing),   r(c.file_io_error),
          r(c.size_mismatch),  r(c.data_invalid),  r(c.write_cancelled), r(c.write_cancelled_other_scope),
          r(c.write_deleted),  r(c.repaired_disk_files), r(c.disk_evicted), r(c.disk_invalidated),
          r(c.ram_retained_on_demote)};
}

void CacheDiagnosticVisit::finish(CacheDiagnosticVisit visit, Instant end) {
  const auto log = cache_diag_log();
  if (!log->should_log(spdlog::level::info)) return;
  const auto now = read_counters();
  const auto d = [&](std::size_t i) { return coordination_sat_sub(now[i], visit.counters[i]); };
  const auto elapsed =
      end > visit.started ? std::chrono::duration_cast<std::chrono::milliseconds>(end - visit.started).count() : 0;
  log->info(
      "visit comp={} elapsed_ms={} checked={} disk_matched_before_prerender={} preload_queued={} preload_restored={} "
      "prerender_requested={} preload_inflight_cleared={} preload_invalid={} preload_file_missing={} "
      "preload_file_io={} preload_size_mismatch={} preload_data_invalid={} preload_hash_missing={} "
      "write_cancelled={} write_cancelled_other_scope={} write_deleted={} disk_evicted={} disk_invalidated={} "
      "disk_write_attempt_failed={}",
      coordination_debug_id(visit.composition), elapsed, visit.checked.size(),
      visit.disk_matched_before_prerender.size(), d(0), d(1), visit.prerender_requested.size(), d(4), d(2), d(6),
      d(7), d(8), d(9), d(3), d(10), d(11), d(12), d(14), d(15), d(5));
}

// ---------------------------------------------------------------------------
// Workers and resets

void GuiApp::spawn_cache_workers() {
  const EventLoopProxy loop = proxy;
  cache_validation = CacheValidationHandle::spawn([loop] { (void)loop.post(user_event::CacheValidationReady{}); });
  cache_validation_generation = cache_validation->generation();
  prerender = BackgroundPrerenderHandle::spawn([loop] { (void)loop.post(user_event::PrerenderReady{}); });
}

void GuiApp::advance_validation_generation() {
  if (!cache_validation) {
    ++cache_validation_generation;
    return;
  }
  cache_validation_generation = cache_validation->advance_generation();
  while (cache_validation->try_receive()) {
  }
}

void GuiApp::restart_validation() {
  advance_validation_generation();
  validation_request.reset();
  validation_in_flight.reset();
  validation_uninterruptible = false;
  validation_ready = false;
  disk_status_scan_requested = true;
}

void GuiApp::reset_disk_preload() {
  if (auto* cache = coordination_cache(*renderer)) cache->reset_disk_preload_queue();
  disk_preload_anchor.reset();
  disk_preload_cursor = 0;
  disk_preload_queued.clear();
  disk_preload_progress_at.reset();
  disk_preload_last_inflight = 0;
}

void GuiApp::clear_cache_bar() {
  state.gpu_cached_frames.clear();
  state.ram_cached_frames.clear();
  state.disk_cached_frames.clear();
}

void GuiApp::interrupt_cache_workers() {
  if (prerender) prerender->prerender_interrupt->store(true, std::memory_order_release);
  if (validation_in_flight && !validation_uninterruptible) {
    advance_validation_generation();
    validation_in_flight.reset();
    validation_ready = false;
    disk_status_scan_requested = true;
  }
}

std::optional<std::uint64_t> GuiApp::current_validated_frame_hash(std::uint32_t frame) const {
  return validated_frame_hash(validated_frame_hashes, application.composition().version_tracker.global_version(),
                              frame);
}

bool GuiApp::has_pending_disk_preload_scan() const {
  if (application.playback.playing || !state.preview_ram_cache_enabled || !state.preload_disk_cache_to_ram ||
      !disk_preload_anchor) {
    return false;
  }
  const double fps = effective_fps(application.composition().config.frame_rate);
  const std::uint32_t limit = saturating_frame_add(*disk_preload_anchor, frames_in(kCacheLookAheadSeconds, fps));
  if (disk_preload_cursor <= limit || !disk_preload_queued.empty()) return true;
  return renderer->preview_disk_preload_inflight_count() > 0;
}

void GuiApp::sync_preview_memory_cache_bar() {
  auto* cache = coordination_cache(*renderer);
  if (!cache) {
    state.gpu_cached_frames.clear();
    state.ram_cached_frames.clear();
    return;
  }
  const std::uint64_t version = application.composition().version_tracker.global_version();
  if (validated_frame_hashes && validated_frame_hashes->composition_version == version) {
    state.gpu_cached_frames = cache->get_gpu_cached_frames_matching(validated_frame_hashes->frames);
    state.ram_cached_frames = cache->get_ram_cached_frames_matching(validated_frame_hashes->frames);
  } else {
    state.gpu_cached_frames = cache->get_gpu_cached_frames();
    state.ram_cached_frames = cache->get_ram_cached_frames();
  }
}

void GuiApp::request_disk_cache_status_scan() {
  renderer->render_cache.preview_cache().set_scope_hash(preview_cache_scope_hash());
  disk_status_scan_requested = true;
}

void GuiApp::retarget_disk_preload_to_frame(std::uint32_t frame) {
  if (disk_preload_anchor == frame) return;
  if (auto* cache = coordination_cache(*renderer)) cache->reset_disk_preload_queue();
  disk_preload_anchor = frame;
  disk_preload_cursor = frame;
  disk_preload_queued.clear();
  disk_preload_progress_at.reset();
  disk_preload_last_inflight = 0;
  advance_validation_generation();
  validation_in_flight.reset();
  validation_uninterruptible = false;
  validation_ready = false;
  request_disk_cache_status_scan();
}

void GuiApp::reset_cache_for_edit() {
  prerender_coordinator.reset();
  last_paused_evaluation.reset();
  restart_validation();
  validated_frame_hashes = ValidatedFrameHashes{application.composition().version_tracker.global_version(), {}};
  cached_frame_to_present.reset();
  clear_cache_bar();
  request_disk_cache_status_scan();
  reset_disk_preload();
  state.repaint_requested = true;
}

void GuiApp::reset_cache_for_scale() {
  renderer->clear_runtime_caches_preserve_preview_disk();
  application.composition_and_history_mut().first.clear_render_caches();
  clear_cache_bar();
  restart_validation();
  validated_frame_hashes.reset();
  cached_frame_to_present.reset();
  request_disk_cache_status_scan();
}

void GuiApp::check_cache_composition_switch(Instant frame_start, bool busy) {
  const auto editor = editor_composition();
  if (editor == cache_scope_composition) return;
  if (cache_diagnostic_visit) {
    CacheDiagnosticVisit::finish(std::move(*cache_diagnostic_visit), frame_start);
    cache_diagnostic_visit.reset();
  }
  const bool diagnostics = pcache::cache_diagnostics_enabled();
  auto& counters = pcache::diag_counters();
  const auto read4 = [&counters] {
    return std::array<std::uint64_t, 4>{counters.ram_retained_on_demote.load(), counters.repaired_disk_files.load(),
                                        counters.disk_evicted.load(), counters.write_failed.load()};
  };
  const auto before = read4();
  std::size_t demoted = 0;
  if (auto* cache = coordination_cache(*renderer)) {
    demoted = cache->l1.size() + cache->ram.map.size();
    renderer->demote_all_preview_runtime_frames_to_disk();
  }
  if (diagnostics) {
    const auto after = read4();
    cache_diag_log()->info(
        "switch from={} to={} ram_demoted={} ram_retained={} missing_disk_repaired={} disk_evicted={} "
        "sync_write_failed={}",
        coordination_debug_id(cache_scope_composition), coordination_debug_id(editor), demoted,
        coordination_sat_sub(after[0], before[0]), coordination_sat_sub(after[1], before[1]),
        coordination_sat_sub(after[2], before[2]), coordination_sat_sub(after[3], before[3]));
  }
  renderer->render_cache.preview_cache().playing_hint.store(busy, std::memory_order_release);
  cache_scope_composition = editor;
  restart_validation();
  validated_frame_hashes.reset();
  cached_frame_to_present.reset();
  prerender_coordinator.reset();
  reset_disk_preload();
  clear_cache_bar();
  request_disk_cache_status_scan();
  if (diagnostics) {
    cache_diagnostic_visit =
        CacheDiagnosticVisit{editor, frame_start, {}, {}, {}, CacheDiagnosticVisit::read_counters()};
  }
  last_cache_maintenance_at = coordination_earlier(frame_start, kMaintenanceInterval);
}

void GuiApp::finish_expired_cache_visit(Instant frame_start) {
  if (cache_diagnostic_visit && frame_start >= cache_diagnostic_visit->started + std::chrono::seconds(3)) {
    CacheDiagnosticVisit::finish(std::move(*cache_diagnostic_visit), frame_start);
    cache_diagnostic_visit.reset();
  }
}

// ---------------------------------------------------------------------------
// Maintenance between frames

void GuiApp::run_cache_maintenance(Instant frame_start, bool idle, bool recently_active) {
  auto* cache = coordination_cache(*renderer);
  // 1-3. Interval and the cache bar.
  const auto interval = (has_pending_disk_preload_scan() || disk_status_scan_requested) ? kBusyMaintenanceInterval
                                                                                        : kMaintenanceInterval;
  if (cache && cache->change_counter != last_seen_cache_change) {
    sync_preview_memory_cache_bar();
    last_seen_cache_change = cache->change_counter;
  }
  if (frame_start >= last_cache_maintenance_at && frame_start - last_cache_maintenance_at < interval) return;

  // 4. This run's values.
  const auto& composition = application.composition();
  const double fps = effective_fps(composition.config.frame_rate);
  const std::uint32_t fp = frame_index_at(composition.current_time, fps);
  const bool held = application.playback.playing || scrubbing || editor_drag || interaction_active || recently_active;
  const std::uint32_t end = look_ahead_end(composition.config.duration, fps, fp);
  const std::uint64_t version = composition.version_tracker.global_version();
  const auto editor = editor_composition();
  const auto [pw, ph] = preview_render_dimensions(state.preview_resolution_percent, gpu->max_texture_dimension_2d(),
                                                  composition.config.width, composition.config.height);
  const std::uint64_t config_hash =
      preview_config_only_hash(state.preview_resolution_percent, composition, editor, composition.config.width,
                               composition.config.height, pw, ph);
  const std::optional<ValidationContext> context =
      editor ? std::optional(ValidationContext{*editor, version, composition.config.width, composition.config.height,
                                               pw, ph, std::clamp<std::uint32_t>(state.preview_resolution_percent, 25,
                                                                                 100),
                                               config_hash})
             : std::nullopt;

  // 5. Demotion of RAM frames far from the playhead.
  const bool hold = scrubbing || recently_active || frame_start < last_scrub_at ||
                    frame_start - last_scrub_at < std::chrono::milliseconds(100);
  if (!held && idle && !hold && cache) {
    const auto far = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames_in(60.0, fps), UINT32_MAX));
    if (cache->demote_ram_frames_farther_than(fp, far, 16) > 0) request_disk_cache_status_scan();
  }

  // 6. Validation results.
  if (validation_ready && editor && cache_validation) {
    while (auto batch = cache_validation->try_receive()) {
      if (!accept_validation_batch(*batch, cache_validation_generation, validation_in_flight) ||
          validation_request != context) {
        continue;
      }
      // A later pair for a frame replaces an earlier one.
      std::map<std::uint32_t, std::uint64_t> frames;
      for (const auto& [frame, hash] : batch->frames) frames[frame] = hash;
      if (validated_frame_hashes && validated_frame_hashes->composition_version == version) {
        for (const auto& [frame, hash] : frames) validated_frame_hashes->frames[frame] = hash;
      } else {
        validated_frame_hashes = ValidatedFrameHashes{version, frames};
      }
      // Cached pictures the document no longer produces leave the fast tiers.
      std::set<std::uint32_t> purged;
      auto& live = renderer->render_cache.preview_cache();
      for (const auto& [frame, hash] : frames) {
        if (const auto* gpu_entry = live.l1.peek(frame); gpu_entry && gpu_entry->world_hash != hash) {
          live.l1.remove(frame);
          purged.insert(frame);
        }
        if (const auto* ram_entry = live.ram.map.peek(frame); ram_entry && ram_entry->world_hash != hash) {
          const std::uint64_t bytes = ram_entry->byte_size;
          live.ram.map.remove(frame);
          live.ram.used_bytes = coordination_sat_sub(live.ram.used_bytes, bytes);
          purged.insert(frame);
        }
      }
      if (!purged.empty()) ++live.change_counter;
      const auto on_disk = live.get_disk_cached_frames_matching(frames);
      if (cache_diagnostic_visit) {
        for (const auto& [frame, hash] : frames) cache_diagnostic_visit->checked.insert(frame);
        for (const auto frame : on_disk) {
          if (!cache_diagnostic_visit->prerender_requested.contains(frame)) {
            cache_diagnostic_visit->disk_matched_before_prerender.insert(frame);
          }
        }
      }
      state.disk_cached_frames.insert(on_disk.begin(), on_disk.end());
      for (const auto frame : purged) {
        state.gpu_cached_frames.erase(frame);
        state.ram_cached_frames.erase(frame);
        state.disk_cached_frames.erase(frame);
      }
      if (batch->complete) {
        validation_uninterruptible = true;
        disk_status_scan_requested = false;
      }
    }
    if (cache_validation->disconnected()) {
      validation_uninterruptible = true;
      disk_status_scan_requested = false;
    }
    validation_ready = false;
  }

  // 7. Validation request.
  const bool may_request = editor && !held && idle && !hold;
  if (may_request && cache_validation) {
    if (validation_request != context) {
      advance_validation_generation();
      cache_validation->send(validation_command::Update{
          std::make_shared<const core::Project>(application.session.project.detached_clone()), fps, config_hash,
          composition.id});
      validation_request = context;
      validation_in_flight.reset();
      validation_uninterruptible = false;
      validation_ready = false;
      validated_frame_hashes = ValidatedFrameHashes{version, {}};
    }
    if (fp < end) {
      if (validation_in_flight != fp) {
        advance_validation_generation();
        cache_validation->send(validation_command::Scan{cache_validation_generation, fp, end});
        validation_in_flight = fp;
        validation_uninterruptible = false;
        validation_ready = false;
      }
    } else {
      advance_validation_generation();
      validation_in_flight = fp;
      validation_uninterruptible = true;
      validation_ready = false;
      disk_status_scan_requested = false;
    }
  }

  // 8. Disk status scan.
  if (may_request && disk_status_scan_requested && validation_uninterruptible) {
    if (validated_frame_hashes && validated_frame_hashes->composition_version == version) {
      std::map<std::uint32_t, std::uint64_t> window(validated_frame_hashes->frames.lower_bound(fp),
                                                    validated_frame_hashes->frames.lower_bound(end));
      const auto on_disk = renderer->get_preview_disk_cached_frames_matching(window);
      state.disk_cached_frames.insert(on_disk.begin(), on_disk.end());
    }
    disk_status_scan_requested = false;
  }

  // 9. Disk preloading around the playhead.
  if (!held && !hold && state.preview_ram_cache_enabled && state.preload_disk_cache_to_ram) {
    auto& live = renderer->render_cache.preview_cache();
    if (disk_preload_anchor != fp) {
      live.reset_disk_preload_queue();
      disk_preload_anchor = fp;
      disk_preload_cursor = fp;
      disk_preload_queued.clear();
      disk_preload_progress_at.reset();
      disk_preload_last_inflight = 0;
    }
    const std::uint64_t in_flight = renderer->preview_disk_preload_inflight_count();
    if (in_flight < disk_preload_last_inflight) disk_preload_progress_at = frame_start;
    disk_preload_last_inflight = in_flight;
    if (!disk_preload_queued.empty()) {
      const auto arrived = live.get_ram_cached_frames_matching(disk_preload_queued);
      for (const auto frame : arrived) disk_preload_queued.erase(frame);
      if (!arrived.empty()) disk_preload_progress_at = frame_start;
    }
    if (in_flight == 0) {
      disk_preload_queued.clear();
      disk_preload_progress_at.reset();
    } else {
      if (!disk_preload_progress_at) disk_preload_progress_at = frame_start;
      if (frame_start >= *disk_preload_progress_at &&
          frame_start - *disk_preload_progress_at >= std::chrono::seconds(3)) {
        app_log()->warn("Disk preload made no progress; restarting near the playhead");
        renderer->reset_preview_disk_preload_queue();
        disk_preload_queued.clear();
        disk_preload_progress_at.reset();
        disk_preload_last_inflight = 0;
        disk_preload_cursor = fp;
      }
    }
    const std::uint64_t now_in_flight = renderer->preview_disk_preload_inflight_count();
    if (now_in_flight < kMaxPreloadsInFlight) {
      const std::size_t budget = kMaxPreloadsInFlight - now_in_flight;
      const std::uint32_t near_end = saturating_frame_add(fp, frames_in(1.0, fps));
      const std::uint32_t window_end = preload_window_end(fps, fp, disk_preload_cursor);
      const auto on_disk = live.get_disk_cached_frames_for_scope(preview_cache_scope_hash());
      std::vector<pcache::FramePair> pairs;
      bool any_candidate = false;
      for (auto it = on_disk.lower_bound(disk_preload_cursor); it != on_disk.end() && *it <= window_end; ++it) {
        any_candidate = true;
        if (pairs.size() >= budget) break;
        const auto hash = validated_frame_hash(validated_frame_hashes, version, *it);
        if (!hash) break;
        pairs.emplace_back(*it, *hash);
      }
      if (pairs.empty()) {
        if (!any_candidate) disk_preload_cursor = saturating_frame_add(window_end, 1);
      } else {
        std::map<std::uint32_t, std::uint64_t> wanted(pairs.begin(), pairs.end());
        const auto held_on_disk = live.get_disk_cached_frames_matching(wanted);
        const auto format = renderer->resources.composition ? renderer->resources.composition->texture.format()
                                                            : render::gpu::TextureFormat::Rgba8Unorm;
        const auto [queued, consumed] = live.queue_disk_preload_frames(pairs, pw, ph, format, budget);
        for (std::size_t i = 0; i < consumed && i < pairs.size(); ++i) {
          const auto& [frame, hash] = pairs[i];
          if (frame <= near_end && held_on_disk.contains(frame)) disk_preload_queued[frame] = hash;
        }
        if (consumed > 0) disk_preload_cursor = saturating_frame_add(pairs[std::min(consumed, pairs.size()) - 1].first, 1);
        if (queued > 0) {
          disk_preload_progress_at = frame_start;
          disk_preload_last_inflight = renderer->preview_disk_preload_inflight_count();
        }
      }
    }
  }

  // 10. The bar, and the next run.
  sync_preview_memory_cache_bar();
  if (auto* made = coordination_cache(*renderer)) last_seen_cache_change = made->change_counter;
  last_cache_maintenance_at = frame_start;
}

// ---------------------------------------------------------------------------
// Settings and playback

void GuiApp::apply_cache_configuration(Instant frame_start, bool config_changed, bool size_changed) {
  auto& cache = renderer->render_cache.preview_cache();
  if (state.cache_clear_requested) {
    renderer->clear_runtime_caches_preserve_preview_disk();
    application.composition_and_history_mut().first.clear_render_caches();
    state.cache_clear_requested = false;
    clear_cache_bar();
    validated_frame_hashes.reset();
    cached_frame_to_present.reset();
    restart_validation();
    prerender_coordinator.reset();
    reset_disk_preload();
    request_disk_cache_status_scan();
    last_cache_maintenance_at = coordination_earlier(frame_start, kMaintenanceInterval);
  }
  const AppliedCacheLimits limits{std::uint64_t{state.vram_cache_limit_mb} * kCacheMiB,
                                  std::uint64_t{state.preview_cache_limit_mb} * kCacheMiB,
                                  std::uint64_t{state.disk_cache_limit_mb} * kCacheMiB, state.preview_ram_cache_enabled};
  if (last_applied_cache_limits != limits) {
    renderer->set_vram_limit(limits.vram);
    cache.l2_budget_bytes = preview_ram_budget_bytes(state.preview_cache_limit_mb);
    cache.disk_budget_bytes = std::max(cache.disk_budget_bytes, kMinDiskBudget);
    cache.l1_limit = std::clamp<std::uint32_t>(cache.l1_limit, 1, 120);
    cache.evict_l2_if_needed();
    if (cache.disk_budget_bytes != limits.disk) {
      cache.disk_budget_bytes = std::max(limits.disk, kMinDiskBudget);
      cache.evict_disk_if_needed();
    }
    cache.set_ram_cache_enabled(limits.ram_enabled);
    last_applied_cache_limits = limits;
  }
  if (config_changed) {
    validated_frame_hashes.reset();
    cached_frame_to_present.reset();
    restart_validation();
    prerender_coordinator.reset();
    clear_cache_bar();
    request_disk_cache_status_scan();
  }
  if (size_changed) {
    restart_validation();
    cache.clear_memory();
    clear_cache_bar();
    request_disk_cache_status_scan();
  }
}

void GuiApp::apply_playback_transition(bool playing) {
  auto& cache = renderer->render_cache.preview_cache();
  const Instant now = Clock::now();
  if (playing) {
    cache.playing_hint.store(true, std::memory_order_release);
    if (prerender) prerender->prerender_interrupt->store(true, std::memory_order_release);
    if (validation_in_flight && !validation_uninterruptible) {
      advance_validation_generation();
      validation_in_flight.reset();
      validation_ready = false;
      disk_status_scan_requested = true;
    }
    coordination_playback_budgets(cache);
    last_composition_render_at = now;
    last_rendered_frame.reset();
    previous_composition_render_at.reset();
    fps_sample_started_at = now;
    fps_sample_frames = 0;
    frame_interval_history.clear();
    playback_stats.interval_p95_ms = playback_stats.interval_max_ms = 0.0;
  } else {
    cache.playing_hint.store(scrubbing || interaction_active, std::memory_order_release);
    coordination_playback_budgets(cache);
    prerender_coordinator.reset();
  }
  last_paused_evaluation.reset();
}

// ---------------------------------------------------------------------------
// Background prerender

std::uint8_t GuiApp::flush_pending_prerender_store(std::uint64_t version) {
  auto held = std::exchange(prerender_coordinator.held, std::nullopt);
  if (!held) return 0;
  const auto& composition = application.composition();
  const auto [pw, ph] = preview_render_dimensions(state.preview_resolution_percent, gpu->max_texture_dimension_2d(),
                                                  composition.config.width, composition.config.height);
  const std::uint64_t scope = preview_cache_scope_hash();
  auto& cache = renderer->render_cache.preview_cache();
  cache.set_scope_hash(scope);
  const double fps = effective_fps(composition.config.frame_rate);
  const std::uint32_t playhead = frame_index_at(composition.current_time, fps);
  const auto validated = current_validated_frame_hash(held->frame);
  const bool current = held->composition_version == version && held->preview_width == pw &&
                       held->preview_height == ph && held->scope == scope && held->scan_start == playhead &&
                       held->frame < composition_frame_count(composition.config.duration, fps) && validated &&
                       *validated == held->hash;
  if (!current) {
    prerender_coordinator.submitted.erase(held->frame);
    return 2;
  }
  auto refused = cache.try_queue_background_raw_frame(held->frame, held->hash, pw, ph,
                                                      render::gpu::TextureFormat::Rgba8Unorm, std::move(held->bytes));
  if (refused) {
    held->bytes = std::move(*refused);
    prerender_coordinator.held = std::move(held);
    return 3;
  }
  pending_validated_frames.push_back(CachedFrameToPresent{held->composition_version, held->frame, held->hash});
  prerender_coordinator.retry_counts.erase(held->frame);
  ++prerender_frames_stored;
  return 1;
}

void GuiApp::tick_prerender_frame() {
  if (!prerender) return;
  auto& co = prerender_coordinator;
  const auto& composition = application.composition();
  const std::uint64_t version = composition.version_tracker.global_version();
  const double fps = effective_fps(composition.config.frame_rate);
  const std::uint32_t fp = frame_index_at(composition.current_time, fps);
  const std::uint32_t frame_count = composition_frame_count(composition.config.duration, fps);
  const auto [pw, ph] = preview_render_dimensions(state.preview_resolution_percent, gpu->max_texture_dimension_2d(),
                                                  composition.config.width, composition.config.height);

  // 1. A frame the cache could not take yet.
  if (flush_pending_prerender_store(version) == 3) return;

  // 2. Results.
  while (auto result = prerender->try_receive()) {
    co.render_in_flight = false;
    const auto job = std::exchange(co.in_flight_job, std::nullopt);
    if (!prerender_result_accepted(*result, frame_count, current_validated_frame_hash(result->frame), job, version,
                                   {pw, ph})) {
      continue;
    }
    const std::uint32_t frame = result->frame;
    if (auto* rendered = std::get_if<prerender_outcome::Rendered>(&result->outcome)) {
      co.held = HeldPrerenderFrame{std::move(rendered->rgba),
                                   result->frame_hash,
                                   result->composition_version,
                                   pw,
                                   ph,
                                   preview_cache_scope_hash(),
                                   frame,
                                   co.scan_range ? co.scan_range->first : frame};
      if (flush_pending_prerender_store(version) == 3) return;
    } else if (std::holds_alternative<prerender_outcome::Cancelled>(result->outcome)) {
      co.submitted.erase(frame);
      co.put_back(frame);
    } else if (auto* failed = std::get_if<prerender_outcome::Failed>(&result->outcome)) {
      app_log()->warn("Background prerender failed for frame {}: {}", frame, failed->error.display_text());
      co.retry_failed_frame(frame);
    } else {
      app_log()->debug("Background prerender abandoned for frame {}: {}", frame,
                       std::get<prerender_outcome::Stale>(result->outcome).text);
      co.retry_failed_frame(frame);
    }
  }

  // 3. Scheduling.
  if (application.playback.playing || scrubbing || interaction_active || editor_drag || co.held ||
      co.render_in_flight) {
    return;
  }
  if (co.scan_complete) {
    if (co.scan_range && co.scan_range->first == fp) return;
    co.scan_complete = false;
  }
  if (!renderer->preview_l2_has_capacity() || composition.entity_count() == 0) {
    co.scan_complete = true;
    return;
  }
  if (frame_count == 0) return;
  const std::uint32_t end = std::min(frame_count, saturating_frame_add(fp, frames_in(kCacheLookAheadSeconds, fps)));
  const std::uint32_t scale = std::clamp<std::uint32_t>(state.preview_resolution_percent, 25, 100);
  if (!co.scan_range || co.scan_range->first != fp) {
    renderer->advance_background_preview_disk_write_generation();
    co.held.reset();
    co.begin_scan(fp, end);
    if (!co.next_frame) {
      co.scan_complete = true;
      return;
    }
  }
  const bool preload_active = state.preview_ram_cache_enabled && state.preload_disk_cache_to_ram &&
                              disk_preload_anchor == fp;
  const std::uint32_t near_end = saturating_frame_add(fp, frames_in(1.0, fps));
  std::size_t skipped = 0;
  while (skipped < kMaxCachedSkipsPerTick) {
    if (!co.next_frame) {
      co.finish_scan(fp, end);
      return;
    }
    const std::uint32_t f = *co.next_frame;
    co.next_frame = (std::uint64_t{f} + 1 < co.scan_range->second) ? std::optional(f + 1) : std::nullopt;
    if (co.submitted.contains(f)) continue;
    const auto hash = current_validated_frame_hash(f);
    if (!hash) {
      co.put_back(f);
      return;
    }
    if (renderer->has_preview_cached_frame(f, *hash)) {
      pending_validated_frames.push_back(CachedFrameToPresent{version, f, *hash});
      co.submitted.insert(f);
      ++skipped;
      continue;
    }
    if (preload_active) {
      const auto min_in_flight = renderer->preview_disk_preload_min_inflight_frame();
      if (disk_preload_cursor <= f || (min_in_flight && *min_in_flight <= f)) {
        co.put_back(f);
        return;
      }
    }
    if (!co.restarted_once) co.restart_wanted = true;
    if (f > near_end && prerender_next_second_open(fp, near_end, validated_frame_hashes, version, preload_active,
                                                   disk_preload_cursor, disk_preload_queued)) {
      co.put_back(f);
      return;
    }
    const PrerenderKey key{version, composition.id, composition.config.width, composition.config.height, pw, ph, scale};
    if (co.configured_key != key) {
      prerender_command::Configure configure{
          std::make_unique<core::Project>(application.session.project.detached_clone()),
          composition.id,
          composition.config.width,
          composition.config.height,
          pw,
          ph,
          version,
          scale};
      if (prerender->try_submit(std::move(configure)) != PrerenderSubmit::Queued) {
        co.put_back(f);
        return;
      }
      co.configured_key = key;
    }
    prerender->prerender_interrupt->store(false, std::memory_order_release);
    const std::uint64_t job = export_::coordinator::next_job_id();
    const prerender_command::Render request{job, static_cast<double>(f) / fps, *hash, version, f};
    if (prerender->try_submit(request) != PrerenderSubmit::Queued) {
      co.put_back(f);
      return;
    }
    if (cache_diagnostic_visit) cache_diagnostic_visit->prerender_requested.insert(f);
    co.render_in_flight = true;
    co.in_flight_job = job;
    co.submitted.insert(f);
    return;
  }
}

}  // namespace quorble::app
