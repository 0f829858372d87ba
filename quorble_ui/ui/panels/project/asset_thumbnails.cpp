#include "ui/panels/project/asset_thumbnails.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "editor_state/project_panel.h"
#include "render/image_loader.h"
#include "ui/renderer/user_textures.h"

namespace quorble::ui::panels::project {

double video_thumbnail_time(double duration_secs) noexcept {
  if (!std::isfinite(duration_secs) || duration_secs <= 0.0) return 0.0;
  return std::min(0.2 * duration_secs, 3.0);
}

std::string asset_thumbnail_texture_name(std::uint64_t id, std::uint64_t revision) {
  return fmt::format("asset_thumb_{}_v{}", id, revision);
}

std::optional<core::RgbaImage> decode_asset_thumbnail(const core::ProjectAsset& asset) {
  if (!asset.file_path) return std::nullopt;
  const std::filesystem::path path(*asset.file_path);
  if (asset.asset_type == core::AssetType::Image) {
    auto decoded = render::decode_image_file(path);
    if (!decoded || decoded->width == 0 || decoded->height == 0) return std::nullopt;
    core::RgbaImage image{decoded->width, decoded->height, std::move(decoded->rgba)};
    const auto [w, h] = core::thumbnail_size(image.width, image.height, kThumbnailMaxEdge);
    if (w == image.width && h == image.height) return image;
    return core::resize_triangle(image, w, h);
  }
  if (asset.asset_type == core::AssetType::Video) {
    double duration = 0.0;
    if (const auto* video = std::get_if<core::VideoMetadata>(&asset.metadata)) duration = video->duration_secs;
    auto frame = core::extract_thumbnail(path, kThumbnailMaxEdge, video_thumbnail_time(duration));
    if (!frame) return std::nullopt;
    return std::move(*frame);
  }
  return std::nullopt;
}

std::optional<AssetThumbnail> asset_thumbnail(renderer::UserTextures& textures, editor_state::ProjectPanelState& panel,
                                              const core::ProjectAsset& asset, const ThumbnailDecoder& decode) {
  auto& entry = panel.thumbnail_cache[asset.id];
  const auto current = [&]() -> std::optional<AssetThumbnail> {
    if (!entry.texture || !entry.texture_size) return std::nullopt;
    return AssetThumbnail{*entry.texture, entry.texture_size->first, entry.texture_size->second};
  };
  if (entry.loaded && entry.revision == asset.version) return current();
  // Audio and compositions never open a file.
  std::optional<core::RgbaImage> picture;
  if (asset.asset_type == core::AssetType::Image || asset.asset_type == core::AssetType::Video) picture = decode(asset);
  entry.revision = asset.version;
  entry.loaded = true;
  std::optional<renderer::TextureId> made;
  if (picture && picture->width > 0 && picture->height > 0) {
    made = textures.create(asset_thumbnail_texture_name(asset.id, asset.version), picture->width, picture->height,
                           picture->pixels);
  }
  if (entry.texture) textures.release(*entry.texture);
  entry.texture.reset();
  entry.texture_size.reset();
  if (made) {
    entry.texture = *made;
    entry.texture_size = std::pair{picture->width, picture->height};
  }
  return current();
}

}  // namespace quorble::ui::panels::project
