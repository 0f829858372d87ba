#include "app/pacing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace quorble::app {

std::uint32_t frame_index_at(double time, double fps) {
  if (std::isnan(time)) return 0;
  const double frames = std::round(std::max(time, 0.0) * fps);
  if (!(frames < 4294967295.0)) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(frames);
}

double effective_fps(std::uint32_t frame_rate) { return std::max(static_cast<double>(frame_rate), 1.0); }

double playback_step(double dt, double fps, bool play_every_frame, bool measured_advance) {
  if (play_every_frame) return 1.0 / fps;
  return measured_advance ? dt : 0.0;
}

PacerResult pace_playing_frame(double& accumulator, double dt, double fps, bool play_every_frame) {
  if (play_every_frame) {
    accumulator = 0.0;
    return {true, 1.0 / fps};
  }
  accumulator += std::min(dt, 4.0 / fps);
  if (accumulator + 1e-9 >= 1.0 / fps) {
    const double interval = accumulator;
    accumulator = 0.0;
    return {true, interval};
  }
  return {false, 0.0};
}

std::optional<Instant> repaint_due_at(Instant ended, std::chrono::nanoseconds delay) {
  const auto remaining = Instant::max() - ended;
  if (delay < std::chrono::nanoseconds::zero() || delay > remaining) return std::nullopt;
  return ended + delay;
}

Instant next_idle_wake_deadline(const IdleWakeInputs& in) {
  Instant deadline = in.backup_job_running ? in.now + kBackupJobPoll : in.last_backup_check_at + kBackupCheckInterval;
  if (in.ui_pass_ended_at) {
    if (const auto due = repaint_due_at(*in.ui_pass_ended_at, in.ui_repaint_delay); due && *due < deadline) {
      deadline = *due;
    }
  }
  if (in.pending_background_work) {
    const Instant candidate = std::max(in.last_worker_wake_at, in.last_input_at + kInputQuiet);
    deadline = std::min(deadline, candidate);
  }
  return deadline;
}

WatchLine undrawn_watch_line(double gap_ms, double frame_ms) {
  if (15.0 * frame_ms < gap_ms && gap_ms < 16.0 * frame_ms) return WatchLine::NotRendered;
  if (60.0 * frame_ms < gap_ms && gap_ms < 61.0 * frame_ms) return WatchLine::StillNotRendered;
  return WatchLine::None;
}

namespace {
// IEEE-754 total order as an integer key: NaNs sort to the ends instead of
// breaking the sort.
std::int64_t total_order_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}
}  // namespace

double percentile_95(std::span<double> intervals) {
  if (intervals.empty()) return 0.0;
  std::sort(intervals.begin(), intervals.end(), [](double a, double b) { return total_order_key(a) < total_order_key(b); });
  const auto n = intervals.size();
  const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
  const std::size_t index = rank == 0 ? 0 : std::min(n - 1, rank - 1);
  return intervals[index];
}

}  // namespace quorble::app
