#pragma once

// The audio of an export, one video frame at a time: the frame's audible
// sources, each file decoded once into the exporter's own cache, mixed into
// interleaved stereo f32 by linear interpolation. Nothing is clipped here;
// the caller clamps when it converts to 16-bit.

#include <cstdint>
#include <vector>

#include "audio/sources.h"

namespace quorble::audio {

class AudioExporter {
 public:
  explicit AudioExporter(AudioExtractor extract = extract_audio_via_ffmpeg) : extract_(std::move(extract)) {}

  // 2 × round(d × R) values (halves away from zero; negative or NaN gives
  // none), left and right interleaved.
  std::vector<float> render_frame(const core::Composition& composition, const CompositionLookup& project,
                                  std::uint32_t sample_rate, double time, double frame_duration);

  const DecodedAudioCache& cache() const { return cache_; }

 private:
  AudioExtractor extract_;
  DecodedAudioCache cache_;
  std::vector<AudioSourceInstance> sources_;
  std::vector<core::EntityId> path_;
};

// Sample frames per channel for one video frame.
std::size_t frame_sample_count(double frame_duration, std::uint32_t sample_rate);

}  // namespace quorble::audio
