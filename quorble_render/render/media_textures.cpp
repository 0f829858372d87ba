#include "render/media_textures.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <bit>
#include <variant>
#include <vector>

#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/video.h"
#include "core/composition/composition.h"
#include "core/project/asset_registry.h"
#include "core/project/media_time.h"
#include "core/video/sample_timestamps.h"
#include "core/video/streaming_player.h"
#include "render/frame.h"
#include "render/image_loader.h"
#include "render/prepare/render_cache.h"
#include "render/renderer.h"

namespace quorble::render {

namespace {

std::uint64_t source_identity_of(const core::ProjectAsset& asset) {
  return asset.source_fingerprint ? asset.source_fingerprint->identity_hash() : 0;
}

// Missing, changed and unsupported sources load nothing; their state is
// shown elsewhere, so nothing is reported here.
bool media_textures_usable(const core::ProjectAsset& asset) { return asset.runtime_availability().usable(); }

}  // namespace

MediaTextures::MediaTextures(Renderer& renderer, RenderCache& cache)
    : renderer_(renderer), cache_(cache) {}

MediaTextures::~MediaTextures() = default;

std::optional<VideoFrameTexture> MediaTextures::load_video_frame(
    std::uint32_t composition_id, core::EntityId layer, const core::ProjectAsset& asset, bool loop,
    double layer_time, float playback_speed, float start_offset, double layer_start) {
  if (!media_textures_usable(asset)) return std::nullopt;
  const std::uint64_t identity = source_identity_of(asset);
  const MediaFailureKey failure{asset.id, asset.version, identity};
  if (failed_video_sources_.contains(failure)) {
    renderer_.mark_visual_input_unresolved(fmt::format(
        "media.decode_failed: asset_id={}, asset_version={}, backend=initialization, cached=true",
        asset.id, asset.version));
    return std::nullopt;
  }
  const auto* meta = std::get_if<core::VideoMetadata>(&asset.metadata);
  if (!asset.file_path || !meta) return std::nullopt;

  const core::SampleTimestamps timestamps =
      core::video_sample_timestamps_for_source(*asset.file_path, identity);
  const auto mapped = core::map_media_source_time(core::MediaSourceTimeInput{
      .sample_timestamps = timestamps ? std::span<const double>(*timestamps)
                                      : std::span<const double>(),
      .time = layer_time,
      .layer_start = layer_start,
      .start_offset = double(start_offset),
      .playback_speed = double(playback_speed),
      .duration = meta->duration_secs,
      .frame_rate = meta->frame_rate,
      .loop_enabled = loop});
  if (!mapped) return std::nullopt;
  const core::MediaTextureKey texture_key{asset.id, asset.version, identity,
                                          mapped->sample.sample_index,
                                          mapped->sample.timestamp_micros};
  std::string key = texture_key.cache_key();

  const VideoPlaybackKey playback{layer, asset.id, asset.version, identity, composition_id};
  const VideoDecoderKey decoder_key{asset.id,       asset.version, identity, layer_start,
                                    playback_speed, start_offset,  loop};
  active_video_playbacks_.insert(playback);
  active_video_decoders_.insert(decoder_key);
  video_playback_decoders_[playback] = decoder_key;

  if (auto cached = cache_.get_image(key)) {
    last_video_frames_.insert(playback, {texture_key.sample_index, cached->bind_group});
    return VideoFrameTexture{std::move(key), cached->bind_group};
  }

  auto found = video_decoders_.find(decoder_key);
  if (found == video_decoders_.end()) {
    auto player = core::StreamingVideoPlayer::new_for_asset(*asset.file_path, asset.id,
                                                            asset.version, identity);
    if (!player) {
      spdlog::error("Failed to create video player for {}: {}", *asset.file_path,
                    player.error().message);
      failed_video_sources_.insert(failure);
      renderer_.mark_visual_input_unresolved(fmt::format(
          "media.decode_failed: asset_id={}, asset_version={}, backend=initialization, "
          "retryable=false, cached=true",
          asset.id, asset.version));
      return std::nullopt;
    }
    found = video_decoders_.emplace(decoder_key, std::move(*player)).first;
  }
  core::StreamingVideoPlayer& player = *found->second;
  // A sample already asked for in this cycle is not asked for again: a new
  // request sends the decoder after the same sample once more.
  auto& pending = video_requests_[playback];
  if (!pending || !(pending->key == texture_key) || !player.request_is_current(*pending))
    pending = std::make_unique<core::MediaDecodeRequest>(
        player.request_frame(texture_key, mapped->sample_time));
  const core::MediaDecodeRequest request = *pending;

  if (const auto rgba = player.get_or_load_request_frame(request)) {
    auto group = upload_frame(playback, key, texture_key.sample_index, player, rgba);
    if (!group) return std::nullopt;
    return VideoFrameTexture{std::move(key), *group};
  }
  if (!last_video_frames_.contains(playback)) return std::nullopt;
  if (auto failed = player.decode_failure_for_request(request)) mark_video_decode_failure(*failed);
  auto group = last_frame_fallback(playback, key);
  if (!group) return std::nullopt;
  return VideoFrameTexture{std::move(key), *group};
}

std::optional<gpu::BindGroup> MediaTextures::ensure_video_frame(std::uint32_t composition_id,
                                                                core::EntityId layer,
                                                                std::string_view key) {
  const auto parsed = core::MediaTextureKey::parse_cache_key(key);
  if (!parsed) return std::nullopt;
  const VideoPlaybackKey playback{layer, parsed->asset_id, parsed->asset_version,
                                  parsed->source_identity, composition_id};
  const auto pending = video_requests_.find(playback);
  const core::MediaDecodeRequest* request =
      pending == video_requests_.end() ? nullptr : pending->second.get();

  if (auto cached = cache_.get_image(key)) {
    if (!request || request->key.sample_index == parsed->sample_index)
      last_video_frames_.insert(playback, {parsed->sample_index, cached->bind_group});
    return cached->bind_group;
  }
  if (request && request->key.sample_index != parsed->sample_index)
    return last_frame_fallback(playback, key);
  if (!request || !(request->key == *parsed)) return std::nullopt;

  const auto decoder_key = video_playback_decoders_.find(playback);
  if (decoder_key == video_playback_decoders_.end()) return std::nullopt;
  const auto player = video_decoders_.find(decoder_key->second);
  if (player == video_decoders_.end()) return std::nullopt;
  if (const auto rgba = player->second->get_or_load_request_frame(*request))
    return upload_frame(playback, std::string(key), parsed->sample_index, *player->second, rgba);
  if (auto failed = player->second->decode_failure_for_request(*request))
    mark_video_decode_failure(*failed);
  return last_frame_fallback(playback, key);
}

std::optional<gpu::BindGroup> MediaTextures::video_frame_fallback(std::uint32_t composition_id,
                                                                  core::EntityId layer,
                                                                  std::string_view key) const {
  const auto parsed = core::MediaTextureKey::parse_cache_key(key);
  if (!parsed) return std::nullopt;
  const VideoPlaybackKey playback{layer, parsed->asset_id, parsed->asset_version,
                                  parsed->source_identity, composition_id};
  const auto found = video_frame_fallbacks_.find({playback, std::string(key)});
  if (found == video_frame_fallbacks_.end()) return std::nullopt;
  return found->second;
}

bool MediaTextures::video_frame_requested(std::uint32_t composition_id, core::EntityId layer,
                                          std::string_view key) const {
  const auto parsed = core::MediaTextureKey::parse_cache_key(key);
  if (!parsed) return false;
  return video_requests_.contains(VideoPlaybackKey{layer, parsed->asset_id, parsed->asset_version,
                                                   parsed->source_identity, composition_id});
}

std::optional<gpu::BindGroup> MediaTextures::last_frame_fallback(const VideoPlaybackKey& playback,
                                                                 std::string_view key) {
  const LastFrame* last = last_video_frames_.get(playback);
  if (!last) return std::nullopt;
  video_frame_fallbacks_.insert_or_assign({playback, std::string(key)}, last->bind_group);
  return last->bind_group;
}

std::optional<gpu::BindGroup> MediaTextures::upload_frame(
    const VideoPlaybackKey& playback, const std::string& key, std::uint64_t sample_index,
    const core::StreamingVideoPlayer& player,
    const std::shared_ptr<const std::vector<std::uint8_t>>& rgba) {
  const auto& context = *renderer_.context;
  auto texture = create_texture_from_rgba(context.device, context.queue, *rgba, player.width(),
                                          player.height(), key,
                                          renderer_.resources.pipelines.image_bind_group_layout);
  if (!texture) {
    spdlog::error("Failed to create video frame texture: {}", texture.error().message);
    return std::nullopt;
  }
  const gpu::Extent3d size = texture->texture.size();
  cache_.insert_image(key, {texture->texture, texture->bind_group, size.width, size.height});
  last_video_frames_.insert(playback, {sample_index, texture->bind_group});
  return texture->bind_group;
}

void MediaTextures::mark_video_decode_failure(const core::MediaDecodeFailure& failure) {
  const core::MediaTextureKey& key = failure.request.key;
  renderer_.mark_visual_input_unresolved(fmt::format(
      "{}: asset_id={}, asset_version={}, timestamp_micros={}, backend={}, retryable={}, "
      "generation={}",
      failure.code, key.asset_id, key.asset_version, key.timestamp_micros,
      core::media_decode_backend_name(failure.backend), failure.retryable,
      failure.request.generation));
}

void MediaTextures::shutdown_video_decoders() {
  video_decoders_.clear();
  video_playback_decoders_.clear();
  active_video_playbacks_.clear();
  active_video_decoders_.clear();
  failed_video_sources_.clear();
  video_requests_.clear();
}

std::optional<gpu::BindGroup> MediaTextures::load_versioned_image_texture(
    const core::ProjectAsset& asset) {
  if (!media_textures_usable(asset)) return std::nullopt;
  const std::uint64_t identity = source_identity_of(asset);
  const MediaFailureKey failure{asset.id, asset.version, identity};
  if (failed_image_sources_.contains(failure) || !asset.file_path) return std::nullopt;
  std::string key = core::image_texture_key(asset.id, asset.version, identity);
  if (auto cached = cache_.get_image(key)) return cached->bind_group;
  const auto& context = *renderer_.context;
  auto loaded = create_texture_from_image_file(
      context.device, context.queue, *asset.file_path,
      renderer_.resources.pipelines.image_bind_group_layout);
  if (!loaded) {
    spdlog::error("Failed to load image {}: {}", *asset.file_path, loaded.error());
    failed_image_sources_.insert(failure);
    renderer_.mark_visual_input_unresolved(fmt::format(
        "media.decode_failed: asset_id={}, asset_version={}, backend=image", asset.id,
        asset.version));
    return std::nullopt;
  }
  const gpu::Extent3d size = loaded->texture.size();
  cache_.insert_image(std::move(key),
                      {loaded->texture, loaded->bind_group, size.width, size.height});
  return loaded->bind_group;
}

void MediaTextures::clear() {
  shutdown_video_decoders();
  failed_image_sources_.clear();
  last_video_frames_.clear();
  video_frame_fallbacks_.clear();
}

void MediaTextures::begin_cycle() {
  if (cycle_depth_++ > 0) return;
  loaded_in_cycle_.clear();
  video_frame_fallbacks_.clear();
  active_video_playbacks_.clear();
  active_video_decoders_.clear();
  video_requests_.clear();
}

void MediaTextures::end_cycle() {
  if (cycle_depth_ == 0 || --cycle_depth_ > 0) return;
  std::erase_if(video_decoders_,
                [&](const auto& entry) { return !active_video_decoders_.contains(entry.first); });
  std::erase_if(video_playback_decoders_, [&](const auto& entry) {
    return !active_video_playbacks_.contains(entry.first) ||
           !active_video_decoders_.contains(entry.second);
  });
  for (const VideoPlaybackKey& key : last_video_frames_.keys_by_recency())
    if (!active_video_playbacks_.contains(key)) last_video_frames_.remove(key);
}

bool MediaTextures::first_load_in_cycle(std::uint32_t composition_id, double time) {
  if (cycle_depth_ > 0 && !loaded_in_cycle_.emplace(composition_id, std::bit_cast<std::uint64_t>(time)).second)
    return false;
  ++composition_loads_;
  return true;
}

const core::StreamingVideoPlayer* MediaTextures::decoder_of(std::uint32_t composition_id,
                                                            core::EntityId layer) const {
  for (const auto& [playback, decoder] : video_playback_decoders_) {
    if (playback.entity != layer || playback.composition_id != composition_id) continue;
    const auto found = video_decoders_.find(decoder);
    return found == video_decoders_.end() ? nullptr : found->second.get();
  }
  return nullptr;
}

namespace {

void load_media_recursive(MediaTextures& media, const MediaCompositionLookup& project,
                          const core::Composition& composition, double t,
                          std::vector<std::uint32_t>& visiting) {
  if (!media.first_load_in_cycle(composition.id, t)) return;
  const core::ProjectAssetManager* registry = composition.asset_manager.get();
  // The composition's timeline lists the layers shown at t and those
  // appearing within the look-ahead; the rest of the layers are not looked at.
  composition.ensure_active_layer_timeline();
  std::vector<core::EntityId> layers;
  if (auto& timeline = composition.evaluator.active_layer_timeline) {
    timeline->fill_active_or_starting_within(layers, t, MediaTextures::kLookAheadSeconds);
  }
  const bool any_solo = composition.is_any_layer_soloed();
  for (const core::EntityId layer : layers) {
    const auto* meta = composition.get_layer(layer);
    if (!meta || !meta->visible || !(meta->duration > 0.0)) continue;
    if (any_solo && !meta->solo) continue;
    const double start = meta->start_time;
    double load_time = 0.0;
    if (start <= t && t < start + meta->duration) load_time = t;
    else if (t < start && start - t <= MediaTextures::kLookAheadSeconds) load_time = start;
    else continue;
    const double remapped = composition.compute_remapped_time(layer, load_time);
    const auto content = composition.get_content_at(layer, remapped);
    if (!content) continue;
    if (const auto* image = content->get_if<core::ImageContent>()) {
      const auto id = core::parse_asset_id(image->asset_id.base());
      const auto asset = id && registry ? registry->get_asset(*id) : std::nullopt;
      if (asset && asset->file_path) (void)media.load_versioned_image_texture(*asset);
    } else if (const auto* video = content->get_if<core::VideoContent>()) {
      const auto id = core::parse_asset_id(video->asset_id.base());
      const auto asset = id && registry ? registry->get_asset(*id) : std::nullopt;
      if (asset && asset->file_path)
        (void)media.load_video_frame(composition.id, layer, *asset, video->loop_enabled.base(),
                                     remapped, video->playback_speed.base(),
                                     video->start_offset.base(), start);
    } else if (const auto* precomp = content->get_if<core::PrecompositionContent>()) {
      // Only a precomposition already showing is entered; its media load
      // at the time the nested composition is drawn at.
      if (t < start || !project) continue;
      const std::uint32_t child_id = precomp->composition_id.base();
      const core::Composition* child = project(child_id);
      if (!child || std::find(visiting.begin(), visiting.end(), child_id) != visiting.end())
        continue;
      // The parent's frame, as the nested composition is drawn at.
      const double frame = core::PrecompositionContent::round_to_parent_frame(
          load_time, double(effective_frame_rate(composition.config.frame_rate)));
      const double nested = core::PrecompositionContent::nested_time(
          frame, start, precomp->time_offset.base(), precomp->time_stretch.base(),
          precomp->loop_enabled.base(), child->config.duration);
      visiting.push_back(child_id);
      load_media_recursive(media, project, *child, nested, visiting);
      visiting.pop_back();
    }
  }
}

}  // namespace

void load_composition_media(MediaTextures& media, const MediaCompositionLookup& project,
                            const core::Composition& composition, double t) {
  std::vector<std::uint32_t> visiting{composition.id};
  load_media_recursive(media, project, composition, t, visiting);
}

}  // namespace quorble::render
