#pragma once

// The kind of an asset and the facts probing found about its source. Plain
// values: the registry stores them, the project panel shows them, the
// project document saves them, and a relink compares two of them to tell
// whether a re-probed file brings new facts (doubles compare as IEEE
// values: a NaN equals nothing, +0 equals -0).

#include <cstdint>
#include <string>
#include <variant>

namespace quorble::core {

enum class AssetType : std::uint8_t { Video, Image, Audio, Composition };

struct VideoMetadata {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double duration_secs = 0.0;
  double frame_rate = 0.0;
  std::string codec;
  std::uint64_t total_frames = 0;
  bool has_alpha = false;
  bool operator==(const VideoMetadata&) const = default;
};

struct ImageMetadata {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageMetadata&) const = default;
};

struct AudioMetadata {
  double duration_secs = 0.0;
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
  bool operator==(const AudioMetadata&) const = default;
};

struct CompositionMetadata {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double frame_rate = 0.0;
  double duration_secs = 0.0;
  bool operator==(const CompositionMetadata&) const = default;
};

// One record per kind, in `AssetType` order; equal when the same variant
// holds equal records.
using AssetMetadata = std::variant<VideoMetadata, ImageMetadata, AudioMetadata, CompositionMetadata>;

inline AssetType asset_type_of(const AssetMetadata& metadata) noexcept {
  return static_cast<AssetType>(metadata.index());
}

}  // namespace quorble::core
