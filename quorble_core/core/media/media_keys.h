#pragma once

// Names of decoded video frames and displayed samples. The text form of a
// `MediaTextureKey`, "video:v2:<asset id>:<asset version>:<source
// identity>:<sample index>:<timestamp µs>", is the key of that frame's
// texture in the render caches, and the renderer parses such texts back;
// only texts made by `cache_key` may begin with "video:".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/media/fingerprint.h"

namespace quorble::core {

class SipHasher13;

// The sample a video layer shows at a time.
struct MediaSampleKey {
  // Index in the source's sample-time table, or the frame number on the
  // constant-rate grid.
  std::uint64_t sample_index = 0;
  // The sample's presentation time in microseconds, rounded to nearest.
  std::int64_t timestamp_micros = 0;

  // The index then the timestamp, 8 bytes little-endian each, no tag.
  void hash_into(SipHasher13& hasher) const noexcept;
  bool operator==(const MediaSampleKey&) const = default;
};

struct MediaTextureKey {
  std::uint64_t asset_id = 0;
  // Raised when the asset's source is replaced.
  std::uint64_t asset_version = 0;
  // `identity_hash` of the asset's stored fingerprint; 0 without one.
  std::uint64_t source_identity = 0;
  std::uint64_t sample_index = 0;
  std::int64_t timestamp_micros = 0;

  std::string cache_key() const;
  // The key whose `cache_key` is `text`; none for any other text.
  static std::optional<MediaTextureKey> parse_cache_key(std::string_view text) noexcept;

  MediaSampleKey sample() const noexcept { return {sample_index, timestamp_micros}; }
  bool operator==(const MediaTextureKey&) const = default;
};

// "image:v2:<asset id>:<asset version>:<source identity>", the key of a
// decoded still image's texture.
std::string image_texture_key(std::uint64_t asset_id, std::uint64_t asset_version,
                              std::uint64_t source_identity);

// The decoder that produced, or failed to produce, a frame. Decode failure
// reports print the name after "backend=".
enum class MediaDecodeBackend : std::uint8_t {
  // The in-process reader (FFmpeg's libraries on this platform).
  AvFoundation,
  // The `ffmpeg` executable writing raw frames into a pipe.
  Ffmpeg,
  ProxyFrames,
};

std::string_view media_decode_backend_name(MediaDecodeBackend backend) noexcept;

// The record of a media proxy kept in an asset. Nothing in the editor
// creates one; a record read from a project is kept and written back.
struct ProxyArtifactMetadata {
  std::string schema_version;
  std::string quality_key;
  std::optional<MediaSourceFingerprint> source_fingerprint;
  std::optional<std::string> artifact_path;
  bool operator==(const ProxyArtifactMetadata&) const = default;
};

}  // namespace quorble::core
