#include "api/session/playback.h"

#include <cmath>
#include <utility>

namespace quorble::api::session {

double sanitize_duration(double duration) {
  return std::isfinite(duration) && duration >= 0.0 ? duration + 0.0 : 0.0;
}

double clamp_time(double time, double duration) {
  if (!std::isfinite(time) || time < 0.0) return 0.0;
  return time > duration ? duration : time;
}

bool times_differ(double a, double b) { return !(std::fabs(a - b) <= kTimeEpsilon); }

namespace {

// The loop range with its ends clamped into 0 … duration, and whether it
// is usable (both finite, start before end).
struct ClampedLoop {
  double start;
  double end;
  bool valid;
};

ClampedLoop clamp_loop(double start, double end, double duration) {
  const double s = std::fmin(start < 0.0 ? 0.0 : start, duration);
  const double e = std::fmin(end < 0.0 ? 0.0 : end, duration);
  // fmin treats a NaN end as missing, so it becomes the duration.
  return {s, e, std::isfinite(s) && std::isfinite(e) && s < e};
}

}  // namespace

void PlaybackSession::set_time(double new_time, TimeChangeReason reason) {
  if (!times_differ(new_time, time)) return;
  const double old = time;
  time = new_time;
  if (composition) events.emplace_back(event::TimeChanged{reason, *composition, old, new_time});
}

void PlaybackSession::set_playing(bool wanted) {
  if (wanted == playing) return;
  events.emplace_back(event::PlayingChanged{playing, wanted});
  playing = wanted;
}

void PlaybackSession::stop() { set_playing(false); }

std::vector<PlaybackEvent> PlaybackSession::take_events() { return std::exchange(events, {}); }

PlaybackSession& PlaybackSession::apply_intent(const PlaybackIntent& intent, double duration) {
  duration = sanitize_duration(duration);
  if (const auto* seek = std::get_if<intent::Seek>(&intent)) {
    set_time(clamp_time(seek->time, duration), TimeChangeReason::SeekIntent);
  } else if (const auto* p = std::get_if<intent::SetPlaying>(&intent)) {
    set_playing(p->playing && composition.has_value());
  } else if (std::holds_alternative<intent::TogglePlaying>(intent)) {
    set_playing(composition.has_value() && !playing);
  } else if (const auto* s = std::get_if<intent::SetSpeed>(&intent)) {
    if (!std::isfinite(s->speed) || !(s->speed > 0.0)) return *this;
    const double clamped = std::fmin(std::fmax(s->speed, kMinSpeed), kMaxSpeed);
    if (times_differ(clamped, speed)) {
      events.emplace_back(event::SpeedChanged{speed, clamped});
      speed = clamped;
    }
  } else if (const auto* r = std::get_if<intent::SetLoopRange>(&intent)) {
    const ClampedLoop c = clamp_loop(r->start, r->end, duration);
    if (c.valid) {
      if (loop_range.enabled && loop_range.start == c.start && loop_range.end == c.end) return *this;
      loop_range = {true, c.start, c.end};
    } else {
      if (!loop_range.enabled) return *this;
      loop_range = {false, c.start, c.end};
    }
    events.emplace_back(event::LoopRangeChanged{loop_range.enabled, loop_range.start, loop_range.end});
  } else if (std::holds_alternative<intent::ClearLoopRange>(intent)) {
    if (!loop_range.enabled) return *this;
    loop_range = {};
    events.emplace_back(event::LoopRangeChanged{false, 0.0, 0.0});
  }
  return *this;
}

PlaybackSession& PlaybackSession::advance(double elapsed, double duration) {
  if (!playing || !std::isfinite(elapsed) || !(elapsed > 0.0)) return *this;
  duration = sanitize_duration(duration);
  double candidate = time + elapsed * speed;
  TimeChangeReason reason = TimeChangeReason::Playback;
  const ClampedLoop loop = loop_range.enabled ? clamp_loop(loop_range.start, loop_range.end, duration)
                                              : ClampedLoop{0.0, 0.0, false};
  if (loop.valid && candidate >= loop.end) {
    double r = std::fmod(candidate - loop.start, loop.end - loop.start);
    if (r < 0.0) r += std::fabs(loop.end - loop.start);
    candidate = loop.start + r;
    events.emplace_back(event::LoopWrapped{});
    reason = TimeChangeReason::LoopWrap;
  } else if (!loop.valid && candidate >= duration) {
    set_playing(false);
    events.emplace_back(event::ReachedEnd{});
    candidate = duration;
  }
  set_time(clamp_time(candidate, duration), reason);
  return *this;
}

PlaybackSession& PlaybackSession::stop_and_snap(double frame_rate, double duration) {
  set_playing(false);
  const double rate = std::fmax(frame_rate, 1.0);
  const double snapped = std::round(rate * time) / rate;
  const double target =
      std::isfinite(snapped) ? std::fmin(sanitize_duration(duration), std::fmax(snapped, 0.0)) : 0.0;
  set_time(target, TimeChangeReason::Playback);
  return *this;
}

void PlaybackSession::switch_composition(std::uint32_t id, double duration) {
  duration = sanitize_duration(duration);
  if (composition == id) {
    set_time(clamp_time(time, duration), TimeChangeReason::Playback);
    return;
  }
  const std::optional<std::uint32_t> previous = composition;
  if (previous) remembered_times[*previous] = time;
  set_playing(false);
  composition = id;
  events.emplace_back(event::CompositionSwitched{id, previous});
  if (loop_range.enabled) {
    const ClampedLoop c = clamp_loop(loop_range.start, loop_range.end, duration);
    loop_range = {c.valid, c.start, c.end};
  }
  const auto it = remembered_times.find(id);
  set_time(clamp_time(it == remembered_times.end() ? 0.0 : it->second, duration), TimeChangeReason::Restored);
}

}  // namespace quorble::api::session
