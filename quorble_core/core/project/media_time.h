#pragma once

// Which sample of a media source a layer shows at a time. Video layer
// preparation, the renderer's video textures, the audio player and the
// layer content hash all map times here, so they agree on the sample.

#include <cstdint>
#include <optional>
#include <span>

#include "core/media/media_keys.h"

namespace quorble::core {

struct MediaSourceTimeInput {
  // The source's sample presentation times (seconds, ascending); empty for
  // constant-rate mapping.
  std::span<const double> sample_timestamps;
  double time = 0.0;
  // The layer's start on the same timeline; 0 for callers without one.
  double layer_start = 0.0;
  double start_offset = 0.0;
  double playback_speed = 1.0;
  // The source's probed duration; 0 when unknown.
  double duration = 0.0;
  double frame_rate = 0.0;
  bool loop_enabled = false;
};

struct MediaSourceTime {
  MediaSampleKey sample;
  // The mapped time inside the source, after looping or clamping.
  double media_time = 0.0;
  // Start time of the chosen sample.
  double sample_time = 0.0;
};

// raw = start_offset + (time - layer_start) * playback_speed; with looping
// and a positive duration it wraps into [0, duration), otherwise it is
// clamped to [0, max(duration, 0)]. The sample is the last timestamp at or
// before that time (the first when it precedes them all), or without
// timestamps round(media time * frame_rate) at index / frame_rate. None when
// time, layer_start, start_offset, playback_speed or duration is not
// finite, or frame_rate is not a positive finite number.
std::optional<MediaSourceTime> map_media_source_time(const MediaSourceTimeInput& input);

}  // namespace quorble::core
