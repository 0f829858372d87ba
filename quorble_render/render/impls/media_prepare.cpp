#include "render/impls/media_prepare.h"

#include "core/components/content/image.h"
#include "core/project/asset_registry.h"

namespace quorble::render {

std::optional<core::ProjectAsset> resolve_media_asset(std::string_view asset_id,
                                                      const core::ProjectAssetManager& registry) {
  const auto id = core::parse_asset_id(asset_id);
  if (!id) return std::nullopt;
  auto asset = registry.get_asset(*id);
  if (!asset) return std::nullopt;
  if (!asset->runtime_availability().usable()) return std::nullopt;
  if (!asset->file_path) return std::nullopt;
  return asset;
}

}  // namespace quorble::render
