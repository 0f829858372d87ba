#pragma once

// Which frame of a media source belongs to a layer time, and the texture
// key under which the renderer keeps that decoded frame. Shared by video
// preparation, frame loading and audio so all of them pick the same frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorble::core {

struct MediaSourceTime {
  std::uint64_t frame_index = 0;
  // The frame's timestamp in whole microseconds (rounded half away from 0).
  std::int64_t timestamp_us = 0;
  // The source time the layer time maps to, after looping or clamping.
  double source_time = 0.0;
  // The frame's own timestamp in seconds.
  double sample_time = 0.0;
};

// s = start_offset + (time - layer_start) * speed; with looping and a
// positive duration d, s wraps into [0, d); otherwise it is clamped to
// [0, d] (a negative duration counts as 0). The frame is the last sample
// timestamp at or before s (the first when s precedes them all), or without
// timestamps round(s * frame_rate) (never below 0) at index / frame_rate.
// None when time, layer_start, start_offset, speed or duration is not
// finite, or when frame_rate is not a positive finite number.
std::optional<MediaSourceTime> map_media_source_time(std::span<const double> sample_timestamps,
                                                     double time, double layer_start,
                                                     double start_offset, double speed,
                                                     double duration, double frame_rate,
                                                     bool loop_enabled);

struct MediaTextureKey {
  std::uint64_t frame_index = 0;
  std::int64_t timestamp_us = 0;
  std::uint64_t asset_id = 0;
  std::uint64_t source_revision = 0;
  std::uint64_t fingerprint_hash = 0;

  // "video:v2:<asset>:<revision>:<fingerprint>:<frame>:<timestamp us>".
  std::string cache_key() const;
  // The inverse of cache_key; none for any other text.
  static std::optional<MediaTextureKey> parse_cache_key(std::string_view key);
  bool operator==(const MediaTextureKey&) const = default;
};

// "image:v2:<asset>:<revision>:<fingerprint>", the key of a decoded still.
std::string image_texture_key(std::uint64_t asset_id, std::uint64_t source_revision,
                              std::uint64_t fingerprint_hash);

// The frame timestamps (seconds, ascending) media probing recorded for a
// file and fingerprint, from a process-wide cache; an empty list when none
// is recorded. Never probes, never waits.
std::shared_ptr<const std::vector<double>> video_sample_timestamps_for_source(
    std::string_view path, std::uint64_t fingerprint_hash);
// Records (replaces) the timestamps probing found.
void record_video_sample_timestamps(std::string_view path, std::uint64_t fingerprint_hash,
                                    std::vector<double> timestamps);

}  // namespace quorble::core
