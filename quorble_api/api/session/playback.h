#pragma once

// The playhead of the editor: which composition plays, its time, speed,
// playing flag and loop range. It changes only through the operations below
// and records each change as a PlaybackEvent; the shell takes the event list
// and turns it into audio resynchronisation, preloading and repaints. It
// knows nothing about compositions: callers pass the duration each time.

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace quorble::api::session {

// Why a TimeChanged event happened.
enum class TimeChangeReason : std::uint8_t {
  SeekIntent = 0,
  Playback = 1,
  LoopWrap = 2,
  Restored = 3,
  FacadeSeek = 4,
};

struct LoopRange {
  bool enabled = false;
  double start = 0.0;
  double end = 0.0;
  bool operator==(const LoopRange&) const = default;
};

namespace intent {
struct ClearLoopRange {};
struct SetLoopRange {
  double start = 0.0;
  double end = 0.0;
};
struct Seek {
  double time = 0.0;
};
struct SetPlaying {
  bool playing = false;
};
struct TogglePlaying {};
struct SetSpeed {
  double speed = 1.0;
};
}  // namespace intent

using PlaybackIntent = std::variant<intent::ClearLoopRange, intent::SetLoopRange, intent::Seek,
                                    intent::SetPlaying, intent::TogglePlaying, intent::SetSpeed>;

namespace event {
struct CompositionSwitched {
  std::uint32_t composition = 0;
  std::optional<std::uint32_t> previous;
  bool operator==(const CompositionSwitched&) const = default;
};
struct TimeChanged {
  TimeChangeReason reason = TimeChangeReason::SeekIntent;
  std::uint32_t composition = 0;
  double old_time = 0.0;
  double new_time = 0.0;
  bool operator==(const TimeChanged&) const = default;
};
struct PlayingChanged {
  bool old_playing = false;
  bool new_playing = false;
  bool operator==(const PlayingChanged&) const = default;
};
struct SpeedChanged {
  double old_speed = 0.0;
  double new_speed = 0.0;
  bool operator==(const SpeedChanged&) const = default;
};
struct LoopRangeChanged {
  bool enabled = false;
  double start = 0.0;
  double end = 0.0;
  bool operator==(const LoopRangeChanged&) const = default;
};
struct LoopWrapped {
  bool operator==(const LoopWrapped&) const = default;
};
struct ReachedEnd {
  bool operator==(const ReachedEnd&) const = default;
};
}  // namespace event

using PlaybackEvent = std::variant<event::CompositionSwitched, event::TimeChanged, event::PlayingChanged,
                                   event::SpeedChanged, event::LoopRangeChanged, event::LoopWrapped,
                                   event::ReachedEnd>;

// Two times or speeds closer than this are the same.
inline constexpr double kTimeEpsilon = 2.220446049250313e-16;

// A duration that is not a finite number >= 0 counts as 0 (also -0).
double sanitize_duration(double duration);
// Not finite -> 0, negative -> 0, above the duration -> the duration.
double clamp_time(double time, double duration);
bool times_differ(double a, double b);

class PlaybackSession {
 public:
  static constexpr double kMinSpeed = 0.05;
  static constexpr double kMaxSpeed = 16.0;

  LoopRange loop_range;
  std::vector<PlaybackEvent> events;
  std::optional<std::uint32_t> composition;
  std::map<std::uint32_t, double> remembered_times;
  double time = 0.0;
  double speed = 1.0;
  bool playing = false;

  PlaybackSession& apply_intent(const PlaybackIntent& intent, double duration);
  PlaybackSession& advance(double elapsed, double duration);
  // Stops and rests the playhead on the nearest frame.
  PlaybackSession& stop_and_snap(double frame_rate, double duration);
  void switch_composition(std::uint32_t id, double duration);

  // Sets the time and records a TimeChanged event when it moved by more
  // than the epsilon (the event only while a composition is set).
  void set_time(double new_time, TimeChangeReason reason);
  // Stops playing, recording the change.
  void stop();
  std::vector<PlaybackEvent> take_events();

 private:
  void set_playing(bool wanted);
};

}  // namespace quorble::api::session
