// Video layers: the textured quad of the video's size, naming the decoded
// frame that belongs to the frame time. Decoding and uploading the frame
// under that key is the renderer's; preparation never waits for it.

#include <variant>

#include "core/components/content/video.h"
#include "core/project/asset_registry.h"
#include "core/project/media_time.h"
#include "core/video/sample_timestamps.h"
#include "render/impls/content_prepare.h"
#include "render/impls/media_prepare.h"

namespace quorble::render {

std::optional<RenderData> prepare_video_with(const core::VideoContent& content,
                                             const PrepareContext& ctx, core::EntityId entity,
                                             const Mat4& projection,
                                             const core::ProjectAssetManager& registry,
                                             double layer_start) {
  const auto asset = resolve_media_asset(content.asset_id.base(), registry);
  if (!asset) return std::nullopt;
  const auto* meta = std::get_if<core::VideoMetadata>(&asset->metadata);
  if (!meta) return std::nullopt;
  const std::uint64_t fingerprint =
      asset->source_fingerprint ? asset->source_fingerprint->identity_hash() : 0;

  const auto timestamps = core::video_sample_timestamps_for_source(*asset->file_path, fingerprint);
  const auto mapped = core::map_media_source_time(core::MediaSourceTimeInput{
      .sample_timestamps = *timestamps,
      .time = ctx.time,
      .layer_start = layer_start,
      .start_offset = static_cast<double>(content.start_offset.base()),
      .playback_speed = static_cast<double>(content.playback_speed.base()),
      .duration = meta->duration_secs,
      .frame_rate = meta->frame_rate,
      .loop_enabled = content.loop_enabled.base()});
  if (!mapped) return std::nullopt;

  const core::MediaTextureKey key{asset->id, asset->version, fingerprint,
                                  mapped->sample.sample_index, mapped->sample.timestamp_micros};
  return media_quad_data(ctx, entity, projection, static_cast<float>(meta->width),
                         static_cast<float>(meta->height), key.cache_key());
}

std::optional<RenderData> prepare_video(const core::VideoContent& content,
                                        const PrepareContext& ctx, core::EntityId entity,
                                        const Mat4& projection) {
  const core::ProjectAssetManager* registry = ctx.hooks ? ctx.hooks->asset_registry() : nullptr;
  if (!registry) return std::nullopt;
  return prepare_video_with(content, ctx, entity, projection, *registry,
                            ctx.hooks->layer_start_time(entity));
}

}  // namespace quorble::render
