#pragma once

// Reading the frames of a file's first video stream in presentation order
// from a start time onward, in-process through FFmpeg's libraries, as
// tightly packed 8-bit RGBA at a requested size in display orientation.
// The streaming player keeps one open reader on its decoder thread;
// single-frame extraction opens one, reads one frame and drops it. A
// reader is never rewound: seeking means opening a new one.
//
// Media paths reach FFmpeg only as "file:" plus the absolute path with
// the protocol whitelist "file,pipe", so no path is ever taken for a URL
// or a protocol.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "core/media/media_error.h"
#include "core/project/asset_metadata.h"

namespace quorble::core {

struct DecodedVideoFrame {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // round(max(presentation time, 0) * frame rate).
  std::uint64_t index = 0;
  double presentation_time = 0.0;
};

class NativeVideoReader {
 public:
  // Opens `path` for frames at width x height from `start_time` seconds (a
  // negative or NaN start is 0). The frame shown at the start time (the
  // last one presented at or before it) comes first.
  static tl::expected<NativeVideoReader, MediaError> open(const std::filesystem::path& path,
                                                          std::uint32_t width,
                                                          std::uint32_t height,
                                                          double start_time, double frame_rate);

  NativeVideoReader(NativeVideoReader&&) noexcept;
  NativeVideoReader& operator=(NativeVideoReader&&) noexcept;
  ~NativeVideoReader();

  // The next frame, none at the end of the stream, or the error that
  // stopped decoding ("AVAssetReader decode failed: ...").
  tl::expected<std::optional<DecodedVideoFrame>, MediaError> next_frame();
  // As next_frame, writing into `frame` and reusing its buffer; false at
  // the end of the stream.
  tl::expected<bool, MediaError> next_frame_into(DecodedVideoFrame& frame);

 private:
  struct Impl;
  explicit NativeVideoReader(std::unique_ptr<Impl> impl) noexcept;
  std::unique_ptr<Impl> impl_;
};

// The error of a file without a video stream, from the probe, the reader
// and the proxy conversion alike.
inline constexpr std::string_view kNoVideoTrack = "AVFoundation found no video track";

// The in-process probe: display size (after the stream's rotation),
// duration, frame rate and alpha; codec "avfoundation".
tl::expected<VideoMetadata, MediaError> probe_video_native(const std::filesystem::path& path);

// Largest texture side the renderer accepts; decoded pictures beyond it
// are scaled down keeping their aspect ratio.
inline constexpr std::uint32_t kMaxDecodedSide = 8192;

// (width, height) scaled down so the longest side is at most `bound`
// (aspect kept, the computed side rounded half away from zero and made
// even); unchanged when within the bound.
std::pair<std::uint32_t, std::uint32_t> bound_frame_size(std::uint32_t width,
                                                         std::uint32_t height,
                                                         std::uint32_t bound);

}  // namespace quorble::core
