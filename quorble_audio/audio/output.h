#pragma once

// The audio output layer under the player: SDL's audio device opened for
// 44.1 kHz stereo float (SDL converts to whatever the device wants) and a
// mixer of sinks summed in SDL's audio thread. A sink plays one clip from a
// start position with its own pause flag, volume and speed (faster or
// slower with its pitch); the main thread changes them under the mixer's
// lock, the audio thread reads them at its next callback.

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <string>

#include "audio/sources.h"

namespace quorble::audio {

class AudioOutput;

// A handle to one sink of the mixer; dropping it stops the sink.
class Sink {
 public:
  Sink(std::shared_ptr<AudioOutput> output, std::uint64_t id) : output_(std::move(output)), id_(id) {}
  Sink(Sink&&) noexcept = default;
  Sink& operator=(Sink&&) noexcept = default;
  ~Sink();

  // Plays `clip` from sample `position` (a multiple of its channel count).
  void append(CachedAudioData clip, std::size_t position);
  void set_paused(bool paused);
  bool is_paused() const;
  void set_volume(float volume);
  void set_speed(float speed);
  void stop();

  float volume() const;
  float speed() const;
  // The clip's total duration in seconds, whatever the start position;
  // none without a source.
  std::optional<double> total_duration() const;
  // The next sample position; none without a source.
  std::optional<double> position() const;

 private:
  template <class F>
  void edit(F&& f);
  std::shared_ptr<AudioOutput> output_;
  std::uint64_t id_ = 0;
};

class AudioOutput : public std::enable_shared_from_this<AudioOutput> {
 public:
  // Opens the default output device; `on_error` runs (on any thread) when
  // the device fails or disappears.
  static tl::expected<std::shared_ptr<AudioOutput>, std::string> open(std::function<void(const std::string&)> on_error);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  Sink create_sink();
  std::uint32_t device_id() const { return device_; }
  // What SDL gave: sample rate and channel count of the device stream.
  int device_rate() const { return rate_; }

  // The device disappeared (SDL_AUDIODEVICEREMOVED for this device).
  void report_device_removed();

  // Mixes `frames` stereo frames into `out` (the audio thread's work; also
  // callable directly).
  void mix(float* out, std::size_t frames);

 private:
  friend class Sink;
  struct SinkState {
    CachedAudioData clip;
    double position = 0.0;
    bool paused = false;
    float volume = 1.0f;
    float speed = 1.0f;
  };
  AudioOutput() = default;
  static void callback(void* self, std::uint8_t* stream, int len);

  mutable std::mutex mutex_;
  std::map<std::uint64_t, SinkState> sinks_;
  std::uint64_t next_sink_ = 1;
  std::uint32_t device_ = 0;
  int rate_ = 44100;
  std::function<void(const std::string&)> on_error_;
  std::atomic<bool> removed_{false};
};

}  // namespace quorble::audio
