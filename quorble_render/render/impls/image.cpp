// Image layers: one textured quad of the image's pixel size, naming the
// texture the renderer keeps for the asset's current source file.

#include <variant>

#include "core/components/content/image.h"
#include "core/project/asset_registry.h"
#include "core/project/media_time.h"
#include "render/impls/content_prepare.h"
#include "render/impls/media_prepare.h"
#include "render/prepare/render_cache.h"

namespace quorble::render {

RenderData media_quad_data(const PrepareContext& ctx, core::EntityId entity,
                           const Mat4& projection, float width, float height,
                           std::string texture_key) {
  TexturedQuad quad = centered_textured_quad(width, height);
  RenderData data;
  data.aabb = vertex_bounds(quad.vertices);
  data.vertices = std::move(quad.vertices);
  data.indices = std::move(quad.indices);
  data.instances = default_instance(projection);
  data.draws = {{0u, static_cast<std::uint32_t>(data.indices.size())}};
  if (ctx.hooks) data.transform = ctx.hooks->global_transform_at(entity, ctx.time);
  data.texture_key = std::move(texture_key);
  return data;
}

std::optional<RenderData> prepare_image_with(const core::ImageContent& content,
                                             const PrepareContext& ctx, core::EntityId entity,
                                             const Mat4& projection,
                                             const core::ProjectAssetManager& registry) {
  const auto asset = resolve_media_asset(content.asset_id.base(), registry);
  if (!asset) return std::nullopt;
  const std::uint64_t fingerprint =
      asset->source_fingerprint ? asset->source_fingerprint->identity_hash() : 0;
  std::string key = core::image_texture_key(asset->id, asset->version, fingerprint);

  // A decoded texture knows its real size; before it is loaded the size
  // probing recorded stands in. fit_mode is not read: images draw at their
  // own pixel size.
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  if (auto cached = ctx.render_cache ? ctx.render_cache->get_image(key) : std::nullopt) {
    w = cached->width;
    h = cached->height;
  } else if (const auto* meta = std::get_if<core::ImageMetadata>(&asset->metadata)) {
    w = meta->width;
    h = meta->height;
  } else {
    return std::nullopt;
  }
  return media_quad_data(ctx, entity, projection, static_cast<float>(w),
                            static_cast<float>(h), std::move(key));
}

std::optional<RenderData> prepare_image(const core::ImageContent& content,
                                        const PrepareContext& ctx, core::EntityId entity,
                                        const Mat4& projection) {
  const core::ProjectAssetManager* registry = ctx.hooks ? ctx.hooks->asset_registry() : nullptr;
  if (!registry) return std::nullopt;
  return prepare_image_with(content, ctx, entity, projection, *registry);
}

}  // namespace quorble::render
