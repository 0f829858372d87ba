// The first half of every redraw: everything that changes with wall-clock
// time before anything is drawn (input, playback, audio, evaluation).
#include <cmath>

#include <spdlog/spdlog.h>

#include "app/app_log.h"
#include "app/gui_app.h"
#include "core/base/log_target.h"
#include "core/composition/composition.h"
#include "render/cache/preview_cache/preview_cache.h"

namespace quorble::app {

namespace {



double seconds_between(Instant from, Instant to) { return ms_between(from, to) / 1000.0; }

core::LogThrottle g_update_perf_log;

}  // namespace

void GuiApp::publish_playback_state() {
  auto& playback = application.playback;
  {
    auto [composition, history] = application.composition_and_history_mut();
    (void)history;
    double duration = composition.config.duration;
    if (!std::isfinite(duration) || duration < 0.0) duration = 0.0;
    std::optional<std::pair<double, double>> desired;
    if (composition.loop_enabled) {
      if (composition.in_out_range) {
        const double start = std::clamp(composition.in_out_range->first, 0.0, duration);
        const double end = std::clamp(composition.in_out_range->second, 0.0, duration);
        if (std::isfinite(start) && std::isfinite(end) && start < end) desired = {start, end};
      } else if (duration > 0.0) {
        desired = {0.0, duration};
      }
    }
    state.timeline.in_out_range = composition.in_out_range;
    state.timeline.loop_enabled = composition.loop_enabled;
    state.timeline.synced_composition = composition.id;
    const auto& current = playback.loop_range;
    const bool differs = desired ? (!current.enabled || current.start != desired->first ||
                                    current.end != desired->second)
                                 : current.enabled;
    if (differs) {
      if (desired) {
        playback.apply_intent(api::session::intent::SetLoopRange{desired->first, desired->second}, duration);
      } else {
        playback.apply_intent(api::session::intent::ClearLoopRange{}, duration);
      }
    }
    composition.current_time = playback.time;
  }
  state.loop_range = playback.loop_range.enabled
                         ? std::optional<std::pair<double, double>>({playback.loop_range.start, playback.loop_range.end})
                         : std::nullopt;
  state.playback_composition = playback.composition;
  state.current_time = playback.time;
  state.playback_rate = playback.speed;
  state.is_playing = playback.playing;

  const auto events = playback.take_events();
  if (events.empty()) return;
  bool seek = false;
  bool retarget = false;
  for (const auto& event : events) {
    bool counts = false;
    if (std::holds_alternative<api::session::event::CompositionSwitched>(event)) {
      counts = true;
    } else if (const auto* changed = std::get_if<api::session::event::TimeChanged>(&event)) {
      if (changed->reason != api::session::TimeChangeReason::Playback) {
        counts = true;
        retarget = true;
      }
    } else if (std::holds_alternative<api::session::event::LoopWrapped>(event)) {
      counts = true;
      retarget = true;
    }
    if (counts) {
      seek = true;
      if (audio_resyncs != UINT64_MAX) ++audio_resyncs;
    }
  }
  if (seek) {
    last_scrub_at = Clock::now();
    if (audio_player) audio_player->forget_expected_positions();
    last_paused_evaluation.reset();
  }
  if (retarget) {
    const double fps = effective_fps(application.composition().config.frame_rate);
    retarget_disk_preload_to_frame(frame_index_at(playback.time, fps));
  }
  state.repaint_requested = true;
}

void GuiApp::apply_pending_playback_intents() {
  auto intents = std::move(state.playback_intents);
  state.playback_intents.clear();
  if (!intents.empty()) {
    const auto& composition = application.composition();
    const double duration = composition.config.duration;
    const double fps = effective_fps(composition.config.frame_rate);
    const bool was_playing = application.playback.playing;
    for (const auto& intent : intents) application.playback.apply_intent(intent, duration);
    if (was_playing && !application.playback.playing) application.playback.stop_and_snap(fps, duration);
  }
  publish_playback_state();
}

void GuiApp::run_audio_step(bool still_playing) {
  const Instant now = Clock::now();
  if (audio_player && audio_player->stream_failed()->exchange(false)) {
    audio_player.reset();
    audio_status = AudioStatus::Unavailable;
    ++audio_status_changes;
    ++audio_resyncs;
    if (audio_retry_attempts != UINT32_MAX) ++audio_retry_attempts;
    audio_retry_at = now + std::chrono::seconds(1u << std::min<std::uint32_t>(audio_retry_attempts - 1, 4));
    audio_status_text = "audio.output_unavailable";
    state.push_toast(editor_state::ToastSeverity::Warning, toast_text("audio.output_unavailable"), 6.0f);
  } else if (!audio_player && audio_retry_at && now >= *audio_retry_at) {
    audio_status = AudioStatus::Retrying;
    if (auto player = open_audio(); player) {
      audio_player = std::move(*player);
      audio_retry_at.reset();
      audio_status = AudioStatus::Ready;
      ++audio_status_changes;
      ++audio_resyncs;
      audio_retry_attempts = 0;
      audio_status_text.clear();
      state.push_toast(editor_state::ToastSeverity::Success, toast_text("audio.output_recovered"), 4.0f);
    } else {
      app_log()->warn("Audio output retry failed: {}", player.error());
      audio_status = AudioStatus::Unavailable;
      audio_status_text = "audio.output_unavailable";
      ++audio_status_changes;
      ++audio_resyncs;
      if (audio_retry_attempts != UINT32_MAX) ++audio_retry_attempts;
      audio_retry_at = now + std::chrono::seconds(1u << std::min<std::uint32_t>(audio_retry_attempts - 1, 4));
    }
  }
  if (audio_player) {
    if (still_playing) {
      audio_player->set_playing(true);
    } else {
      frame_accumulator = 0.0;
      if (audio_player->playing()) audio_player->set_playing(false);
    }
    const auto& project = application.session.project;
    const audio::CompositionLookup lookup = [&project](std::uint32_t id) { return project.composition(id); };
    const auto started = Clock::now();
    const auto& composition = application.composition();
    audio_player->update(composition, lookup, composition.current_time);
    const double took = ms_between(started, Clock::now());
    if (took > 200.0) app_log()->warn("[FREEZE] audio.update() took {:.1f}ms — likely ffmpeg decode or seek", took);
  } else if (!still_playing) {
    frame_accumulator = 0.0;
  }
}

void GuiApp::on_composition_changed(std::uint64_t version) {
  last_seen_composition_version = version;
  validated_frame_hashes.reset();
  cached_frame_to_present.reset();
  pending_validated_frames.clear();
  advance_validation_generation();
  validation_in_flight.reset();
  prerender_coordinator.reset();
  if (auto* cache = renderer->render_cache.preview_cache_if_made()) {
    cache->advance_background_disk_write_generation();
    cache->reset_disk_preload_queue();
  }
  reset_disk_preload();
  clear_cache_bar();
  request_disk_cache_status_scan();
}

void GuiApp::update_frame() {
  const Instant frame_start = Clock::now();
  cached_frame_to_present.reset();

  if (memory_pressure_release_at && frame_start >= *memory_pressure_release_at) {
    if (auto* cache = renderer->render_cache.preview_cache_if_made()) cache->apply_memory_pressure(0, std::nullopt);
    memory_pressure_release_at.reset();
  }

  const double gap = seconds_between(last_update_started_at, frame_start);
  if (state.is_playing && gap > 1.0) {
    app_log()->warn("[FREEZE] update_frame gap {:.2f}s (expected <0.1s during playback)", gap);
  }
  last_update_started_at = frame_start;

  // A running script advances by at most one resumption a frame.
  tick_lua_script();

  const Instant tick = Clock::now();
  const double dt = seconds_between(last_tick_at, tick);
  last_tick_at = tick;

  // STAND-IN: the UI layer's `handle_frame_events` (viewport and timeline
  // input) comes with the UI frame; the UI renderer takes its input in
  // `begin_frame`.

  apply_pending_playback_intents();

  const auto& composition_now = application.composition();
  const double fps = effective_fps(composition_now.config.frame_rate);
  const double duration = composition_now.config.duration;
  if (scrubbing) {
    last_scrub_at = frame_start;
    retarget_disk_preload_to_frame(frame_index_at(composition_now.current_time, fps));
  }

  const auto editor = editor_composition();
  if (!editor && application.playback.playing) {
    application.playback.playing = false;
    application.playback.events.push_back(api::session::event::PlayingChanged{true, false});
    publish_playback_state();
  }

  bool still_playing = false;
  if (editor && application.playback.playing && !scrubbing) {
    application.playback.advance(playback_step(dt, fps, play_every_frame, measured_advance), duration);
    publish_playback_state();
    if (application.playback.playing && !scrubbing) {
      auto [composition, history] = application.composition_and_history_mut();
      (void)history;
      const std::uint32_t frames = frame_index_at(application.playback.time, fps);
      composition.current_time = static_cast<double>(frames) / fps;
      still_playing = true;
    }
  }

  run_audio_step(still_playing);

  bool due = true;
  double interval = dt;
  if (editor && still_playing) {
    const PacerResult paced = pace_playing_frame(frame_accumulator, dt, fps, play_every_frame);
    due = paced.due;
    interval = paced.interval;
  } else {
    frame_accumulator = 0.0;
  }

  const std::uint64_t version = application.composition().version_tracker.global_version();
  if (version != last_seen_composition_version) on_composition_changed(version);

  if (editor && !still_playing && due) {
    const PausedEvaluation current{application.composition().current_time, version, editor};
    if (last_paused_evaluation && last_paused_evaluation->time == current.time &&
        last_paused_evaluation->version == current.version &&
        last_paused_evaluation->editor_composition == current.editor_composition) {
      due = false;
    } else {
      last_paused_evaluation = current;
    }
  }

  auto* cache = renderer->render_cache.preview_cache_if_made();
  const std::uint32_t frame_now = frame_index_at(application.composition().current_time, fps);
  if (editor && still_playing && !due && validated_playback) {
    const auto hash = validated_frame_hash(validated_frame_hashes, version, frame_now);
    if (!(hash && cache && cache->has_frame(frame_now, *hash))) {
      due = true;
      interval = frame_accumulator;
      frame_accumulator = 0.0;
    }
  }

  // Validated frames of this version found by the render and the workers.
  if (!pending_validated_frames.empty()) {
    auto pending = std::move(pending_validated_frames);
    pending_validated_frames.clear();
    bool merged = false;
    for (const auto& entry : pending) {
      if (entry.composition_version != version) continue;
      record_validated_frame(validated_frame_hashes, version, entry.frame, entry.hash);
      merged = true;
    }
    if (merged) sync_preview_memory_cache_bar();
  }
  if (validated_frame_hashes && validated_frame_hashes->composition_version != version) {
    validated_frame_hashes.reset();
    cached_frame_to_present.reset();
    advance_validation_generation();
  }

  bool from_cache = false;
  if (editor && still_playing && due && validated_playback && validated_frame_hashes &&
      !validated_frame_hashes->frames.empty()) {
    const auto hash = validated_frame_hash(validated_frame_hashes, version, frame_now);
    if (hash && cache && cache->has_frame(frame_now, *hash)) {
      cached_frame_to_present = CachedFrameToPresent{version, frame_now, *hash};
      from_cache = true;
    }
  }

  double evaluation_ms = 0.0;
  auto [composition, history] = application.composition_and_history_mut();
  (void)history;
  composition.evaluator.reset_stats();
  if (due && !from_cache) {
    const Instant started = Clock::now();
    ++system_updates;
    system_runs += system_manager.update_all(composition, interval);
    evaluation_ms = ms_between(started, Clock::now());
    if (evaluation_ms > 500.0) app_log()->warn("[FREEZE] system_manager.update() took {:.1f}ms", evaluation_ms);
  }
  last_evaluation_ms = evaluation_ms;
  if (g_update_perf_log.due()) {
    app_log()->debug("[PERF] update_frame: reset={:.2f}ms, property={:.2f}ms, entities={}", 0.0, evaluation_ms,
                     composition.entity_count());
  }
  last_update_ms = ms_between(frame_start, Clock::now());
  state.frame_stats.update_ms = last_update_ms;
}

}  // namespace quorble::app
