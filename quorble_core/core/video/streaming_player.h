#pragma once

// Decoding one video file ahead of the playhead on a background thread
// into a small shared frame buffer, so the renderer can show video layers
// at interactive speed: it posts a request for a sample and polls, never
// waiting on decoding. The thread reads through the in-process reader;
// when that cannot open the file or fails, it switches for good to the
// `ffmpeg` executable writing raw RGBA into a pipe. When a ProRes proxy of
// the source becomes ready, it decodes the proxy instead.
//
// Frames are addressed by sample index (the source-time mapping's index)
// and are 8-bit RGBA at the player's decode size, rows top first.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tl/expected.hpp>

#include "core/media/media_error.h"
#include "core/media/media_keys.h"

namespace quorble::core {

struct MediaDecodeRequest {
  MediaTextureKey key;
  // Unique per player: a request stops being current as soon as any later
  // request is posted, even for the same sample.
  std::uint64_t generation = 0;
  bool operator==(const MediaDecodeRequest&) const = default;
};

struct MediaDecodeFailure {
  std::string message;
  std::string_view code = "media.decode_failed";
  // The target when the failure was recorded.
  MediaDecodeRequest request;
  bool retryable = true;
  MediaDecodeBackend backend = MediaDecodeBackend::AvFoundation;
};

using VideoFrameBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Buffer sizes for frames of width x height: capacity targets 128 MiB of
// frames (3 to 30); look-ahead is min(capacity / 2, 8).
std::size_t video_frame_capacity(std::uint32_t width, std::uint32_t height) noexcept;
std::size_t video_look_ahead(std::size_t capacity) noexcept;
// The probed size, bounded by the configured proxy resolution's edge when
// proxies are on, and by the largest texture side in any case.
std::pair<std::uint32_t, std::uint32_t> video_decode_size(std::uint32_t width,
                                                          std::uint32_t height);

// Stores a frame the in-process reader delivered at sample `index` while
// `wanted` is the target. Samples skipped since the last delivered frame
// (at most `capacity` back) show that earlier picture until the next sample
// starts; the first frame after opening also stands for the samples from
// `wanted` up to it. Then entries farther than `capacity` from `wanted`
// are dropped.
void insert_decoded_frame(std::map<std::uint64_t, VideoFrameBytes>& frames,
                          const std::optional<std::pair<std::uint64_t, VideoFrameBytes>>& last,
                          std::uint64_t index, const VideoFrameBytes& frame,
                          std::uint64_t wanted, std::size_t capacity);

// The arguments of the `ffmpeg` child that decodes `path` from `time` into
// raw RGBA frames of width x height on its standard output, one per
// 1 / frame_rate seconds.
std::vector<std::string> ffmpeg_compatibility_arguments(const std::filesystem::path& path,
                                                        double time, std::uint32_t width,
                                                        std::uint32_t height, double frame_rate);

class StreamingVideoPlayer {
 public:
  // Probes the source (its error is returned and nothing starts), picks up
  // a ready proxy, and starts the decoder thread at sample 0.
  static tl::expected<std::unique_ptr<StreamingVideoPlayer>, MediaError> new_for_asset(
      const std::filesystem::path& source, std::uint64_t asset_id, std::uint64_t asset_version,
      std::uint64_t source_identity);

  StreamingVideoPlayer(const StreamingVideoPlayer&) = delete;
  StreamingVideoPlayer& operator=(const StreamingVideoPlayer&) = delete;
  // Stops the thread, waiting at most 50 ms; a thread busy in a slow call
  // is left to finish on its own.
  ~StreamingVideoPlayer();

  // Posts the sample the renderer wants; `time` is the sample's start time
  // (negative or NaN counts as 0).
  MediaDecodeRequest request_frame(const MediaTextureKey& key, double time);
  bool request_is_current(const MediaDecodeRequest& request) const;
  // The buffered frame at `index`; frames more than 60 indices before it
  // are dropped.
  VideoFrameBytes get_frame(std::uint64_t index);
  // The frame of a current request once decoded; none while it is not (or
  // no longer current). A delivered frame clears the recorded failure.
  VideoFrameBytes get_or_load_request_frame(const MediaDecodeRequest& request);
  std::optional<MediaDecodeFailure> last_decode_failure() const;
  std::optional<MediaDecodeFailure> decode_failure_for_request(
      const MediaDecodeRequest& request) const;

  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  double frame_rate() const noexcept { return frame_rate_; }

  struct Shared;

 private:
  StreamingVideoPlayer() = default;

  std::shared_ptr<Shared> shared_;
  std::thread decoder_thread_;
  std::atomic<std::uint64_t> next_generation_{1};
  double frame_rate_ = 0.0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace quorble::core
