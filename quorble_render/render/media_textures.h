#pragma once

// Image and video sources as textures for the layers that show them; the
// renderer owns one, so clearing its runtime caches stops the decoders. One
// streaming decoder runs per video source and playback setting; a layer
// posts a request for the sample it shows and polls once, never waiting. A
// decoded frame is uploaded into the render cache's image map under its
// "video:v2:" key; until it arrives the layer shows the frame it showed
// last, reported as an unresolved input so nothing drawn from it is cached.
// Sources that cannot be opened are remembered and reported instead of
// being retried every frame.
//
// Decoders live by marking cycles: a cycle forgets which decoders were
// used, the media loads of a frame mark what they use, and the end of the
// cycle stops every decoder nobody marked. Cycles nest: a nested
// composition prepared inside a frame adds its marks to the frame's cycle,
// so only the outermost end sweeps.

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/types/entity.h"
#include "render/cache/lru_map.h"
#include "render/gpu/gpu.h"

namespace quorble::core {
class Composition;
class StreamingVideoPlayer;
struct MediaDecodeFailure;
struct MediaDecodeRequest;
struct ProjectAsset;
}  // namespace quorble::core

namespace quorble::render {

class Renderer;
class RenderCache;

// One video layer showing one version of one source.
struct VideoPlaybackKey {
  core::EntityId entity{};
  std::uint64_t asset_id = 0;
  std::uint64_t asset_version = 0;
  std::uint64_t source_identity = 0;
  std::uint32_t composition_id = 0;
  auto operator<=>(const VideoPlaybackKey&) const = default;
};

// One decoder: a source decoded with one timing. Floats compare by their
// bits, so -0 and 0 are different timings and NaN equals itself.
struct VideoDecoderKey {
  std::uint64_t asset_id = 0;
  std::uint64_t asset_version = 0;
  std::uint64_t source_identity = 0;
  double layer_start = 0.0;
  float playback_speed = 1.0f;
  float start_offset = 0.0f;
  bool loop = false;

  auto bits() const {
    return std::tuple(asset_id, asset_version, source_identity,
                      std::bit_cast<std::uint64_t>(layer_start),
                      std::bit_cast<std::uint32_t>(playback_speed),
                      std::bit_cast<std::uint32_t>(start_offset), loop);
  }
  bool operator==(const VideoDecoderKey& o) const { return bits() == o.bits(); }
  bool operator<(const VideoDecoderKey& o) const { return bits() < o.bits(); }
};

// A source that failed to open.
struct MediaFailureKey {
  std::uint64_t asset_id = 0;
  std::uint64_t asset_version = 0;
  std::uint64_t source_identity = 0;
  auto operator<=>(const MediaFailureKey&) const = default;
};

struct VideoFrameTexture {
  std::string key;
  gpu::BindGroup bind_group;
};

class MediaTextures {
 public:
  static constexpr std::size_t kLastFrameCapacity = 64;
  // Layers that start this soon after the frame time have their first
  // frame requested already, so decoding starts before they appear.
  static constexpr double kLookAheadSeconds = 0.25;

  MediaTextures(Renderer& renderer, RenderCache& cache);
  ~MediaTextures();
  MediaTextures(const MediaTextures&) = delete;
  MediaTextures& operator=(const MediaTextures&) = delete;

  // The frame of `asset` a video layer shows at `layer_time` (seconds, on
  // the composition's timeline after time remapping): the exact frame when
  // it is decoded, else the one the layer showed last, else none.
  std::optional<VideoFrameTexture> load_video_frame(std::uint32_t composition_id,
                                                    core::EntityId layer,
                                                    const core::ProjectAsset& asset, bool loop,
                                                    double layer_time, float playback_speed,
                                                    float start_offset, double layer_start);
  // The texture under a "video:v2:" key, polling the layer's decoder once
  // when it is not uploaded yet; the last frame shown while the request is
  // pending; none for a key that does not parse.
  std::optional<gpu::BindGroup> ensure_video_frame(std::uint32_t composition_id,
                                                   core::EntityId layer, std::string_view key);
  // The older frame shown this cycle in place of `key`, if any.
  std::optional<gpu::BindGroup> video_frame_fallback(std::uint32_t composition_id,
                                                     core::EntityId layer,
                                                     std::string_view key) const;
  // Whether the layer's decoder was asked for a frame in this cycle (it
  // was not when its source failed or is missing).
  bool video_frame_requested(std::uint32_t composition_id, core::EntityId layer,
                             std::string_view key) const;
  void mark_video_decode_failure(const core::MediaDecodeFailure& failure);
  // Stops every decoder and forgets the failed video sources; last frames,
  // fallbacks, failed images and the uploaded textures stay.
  void shutdown_video_decoders();
  // The image's texture, loaded once per asset version and source.
  std::optional<gpu::BindGroup> load_versioned_image_texture(const core::ProjectAsset& asset);
  // Everything goes, failed sources included: they are tried again.
  void clear();

  // ---- marking cycles
  void begin_cycle();
  // The outermost end stops the decoders not used since its begin and
  // forgets the playbacks and last frames of layers no longer shown.
  void end_cycle();
  bool cycle_open() const { return cycle_depth_ > 0; }
  class Cycle {
   public:
    explicit Cycle(MediaTextures& media) : media_(media) { media_.begin_cycle(); }
    ~Cycle() { media_.end_cycle(); }
    Cycle(const Cycle&) = delete;
    Cycle& operator=(const Cycle&) = delete;

   private:
    MediaTextures& media_;
  };

  // Whether a composition's media still have to be loaded at `time` in the
  // open cycle, marking them loaded: a frame loads a nested composition's
  // media with its parent's and must not load them again when it prepares
  // the nested composition. Outside a cycle every load is a first one.
  bool first_load_in_cycle(std::uint32_t composition_id, double time);

  // ---- inspection
  std::size_t decoder_count() const { return video_decoders_.size(); }
  // How many times a composition's layers were walked to load their media.
  std::uint64_t composition_loads() const { return composition_loads_; }
  // The decoder serving a layer's playback; null when it has none.
  const core::StreamingVideoPlayer* decoder_of(std::uint32_t composition_id,
                                               core::EntityId layer) const;

 private:
  std::optional<gpu::BindGroup> last_frame_fallback(const VideoPlaybackKey& playback,
                                                    std::string_view key);
  std::optional<gpu::BindGroup> upload_frame(const VideoPlaybackKey& playback,
                                             const std::string& key, std::uint64_t sample_index,
                                             const core::StreamingVideoPlayer& player,
                                             const std::shared_ptr<const std::vector<std::uint8_t>>& rgba);

  Renderer& renderer_;
  RenderCache& cache_;
  std::uint32_t cycle_depth_ = 0;
  // (composition id, time bits) whose media the open cycle loaded.
  std::set<std::pair<std::uint32_t, std::uint64_t>> loaded_in_cycle_;
  std::uint64_t composition_loads_ = 0;

  std::map<VideoDecoderKey, std::unique_ptr<core::StreamingVideoPlayer>> video_decoders_;
  std::map<VideoPlaybackKey, VideoDecoderKey> video_playback_decoders_;
  std::set<VideoPlaybackKey> active_video_playbacks_;
  std::set<VideoDecoderKey> active_video_decoders_;
  std::map<VideoPlaybackKey, std::unique_ptr<core::MediaDecodeRequest>> video_requests_;
  struct LastFrame {
    std::uint64_t sample_index = 0;
    gpu::BindGroup bind_group;
  };
  LruMap<VideoPlaybackKey, LastFrame> last_video_frames_{kLastFrameCapacity};
  std::map<std::pair<VideoPlaybackKey, std::string>, gpu::BindGroup> video_frame_fallbacks_;
  std::set<MediaFailureKey> failed_video_sources_;
  std::set<MediaFailureKey> failed_image_sources_;
};

// Starts loading what a composition's layers show at time t: images and
// video frames of the layers active at t or starting within the look-ahead
// (at their start), and, through precomposition layers active at t, the
// media of nested compositions at their own nested time. A composition
// already being visited is not entered again, nor one whose media the open
// cycle already loaded at that time.
using MediaCompositionLookup = std::function<core::Composition*(std::uint32_t)>;
void load_composition_media(MediaTextures& media, const MediaCompositionLookup& project,
                            const core::Composition& composition, double t);

}  // namespace quorble::render
