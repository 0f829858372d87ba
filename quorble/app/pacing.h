#pragma once

// The frame loop's timing rules as plain functions of their inputs, so the
// loop and its tests share one statement of them: playback steps and the
// evaluation pacer, the idle wake deadline, the playback watch for undrawn
// frames, and the frame-interval percentile.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quorble::app {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

// round(max(time, 0) * fps), halves away from zero, saturating to u32; a
// NaN time is 0.
std::uint32_t frame_index_at(double time, double fps);
// max(frame rate, 1).
double effective_fps(std::uint32_t frame_rate);

// How far playback moves in one update: one frame with play-every-frame,
// else the measured interval once the editor was already playing at the
// previous render, else nothing (the first update of a playback does not
// jump by the idle time).
double playback_step(double dt, double fps, bool play_every_frame, bool measured_advance);

// Whether a new frame must be evaluated this update while playing, and
// over which interval. The accumulator gains at most four frames per
// update, so a stalled update does not cause a burst of catch-up frames.
struct PacerResult {
  bool due = false;
  double interval = 0.0;
};
PacerResult pace_playing_frame(double& accumulator, double dt, double fps, bool play_every_frame);

// When an idle loop must wake at the latest.
struct IdleWakeInputs {
  Instant now;
  bool backup_job_running = false;
  Instant last_backup_check_at;
  // Absent when the UI asked for no repaint.
  std::optional<Instant> ui_pass_ended_at;
  std::chrono::nanoseconds ui_repaint_delay{0};
  bool pending_background_work = false;
  Instant last_worker_wake_at;
  Instant last_input_at;
};
inline constexpr std::chrono::milliseconds kBackupJobPoll{100};
inline constexpr std::chrono::seconds kBackupCheckInterval{300};
inline constexpr std::chrono::milliseconds kInputQuiet{150};
Instant next_idle_wake_deadline(const IdleWakeInputs& in);
// ended + delay, none when the sum is not representable (a "no repaint"
// delay).
std::optional<Instant> repaint_due_at(Instant ended, std::chrono::nanoseconds delay);

// What the playback watch writes for an undrawn frame whose watch gap is
// `gap_ms`: the "NOT rendered for" line between 15 and 16 frame durations,
// the "still NOT rendered after" line between 60 and 61, nothing otherwise.
enum class WatchLine : std::uint8_t { None, NotRendered, StillNotRendered };
WatchLine undrawn_watch_line(double gap_ms, double frame_ms);

// The 95th percentile of the intervals (sorted in place, total order):
// the entry at min(n - 1, ceil(0.95 n) - 1).
double percentile_95(std::span<double> intervals);

}  // namespace quorble::app
