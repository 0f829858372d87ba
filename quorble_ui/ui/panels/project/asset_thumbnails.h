#pragma once

// Small pictures of image and video items for the project grid: made on the
// UI thread the first time an item's card is drawn, at most 256 pixels on
// the longer edge, kept as textures and made again only when the item's
// source is replaced. Failures are silent: the card shows the kind glyph.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/project/asset_registry.h"
#include "core/video/frame_extract.h"

namespace quorble::editor_state {
struct ProjectPanelState;
}
namespace quorble::ui::renderer {
class UserTextures;
}

namespace quorble::ui::panels::project {

inline constexpr std::uint32_t kThumbnailMaxEdge = 256;

struct AssetThumbnail {
  std::uint64_t texture = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The video time a thumbnail shows: a fifth of the duration, at most 3 s;
// 0 for a duration that is not a positive finite number.
double video_thumbnail_time(double duration_secs) noexcept;
// "asset_thumb_{id}_v{revision}".
std::string asset_thumbnail_texture_name(std::uint64_t id, std::uint64_t revision);

// The picture of an image or video item from its source file; none for any
// other item, a missing path or an unreadable file.
using ThumbnailDecoder = std::function<std::optional<core::RgbaImage>(const core::ProjectAsset&)>;
std::optional<core::RgbaImage> decode_asset_thumbnail(const core::ProjectAsset& asset);

// The item's thumbnail, made when none was attempted for its revision.
std::optional<AssetThumbnail> asset_thumbnail(renderer::UserTextures& textures, editor_state::ProjectPanelState& panel,
                                              const core::ProjectAsset& asset,
                                              const ThumbnailDecoder& decode = decode_asset_thumbnail);

}  // namespace quorble::ui::panels::project
