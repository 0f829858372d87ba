#include "render/impls/media_prepare.h"

#include <fmt/format.h>

#include <array>

#include "core/components/content/image.h"
#include "core/components/content/content.h"
#include "core/components/content/video.h"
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

namespace {

// The state of a known asset's source that keeps it from being drawn; none
// when the source is usable (the failure lies elsewhere).
std::optional<std::string> unusable_source_code(const core::ProjectAsset& asset) {
  const core::AssetAvailability availability = asset.runtime_availability();
  if (std::holds_alternative<core::AssetMissing>(availability.state))
    return std::string("media.source_missing");
  if (std::holds_alternative<core::AssetChangedOnDisk>(availability.state))
    return std::string("media.source_changed_on_disk");
  if (const auto* unsupported = std::get_if<core::AssetUnsupported>(&availability.state))
    return unsupported->code;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> prepare_failure_message(const core::Content& content,
                                                   std::uint32_t composition_id,
                                                   core::EntityId layer,
                                                   const core::ProjectAssetManager* registry) {
  switch (content.kind()) {
    case core::ContentKind::Audio:
    case core::ContentKind::Adjustment:
    case core::ContentKind::Null:
      return std::nullopt;
    default:
      break;
  }
  const std::string* asset_ref = nullptr;
  if (const auto* image = content.get_if<core::ImageContent>()) asset_ref = &image->asset_id.base();
  if (const auto* video = content.get_if<core::VideoContent>()) asset_ref = &video->asset_id.base();
  if (asset_ref && registry) {
    if (const auto id = core::parse_asset_id(*asset_ref)) {
      if (const auto asset = registry->get_asset(*id)) {
        if (const auto code = unusable_source_code(*asset))
          return fmt::format("{}: asset_id={}, asset_version={}", *code, asset->id, asset->version);
      }
    }
  }
  return fmt::format("prepare pass failed: composition={}, entity={}, content={}", composition_id,
                     layer.to_string(), core::content_kind_name(content.kind()));
}


}  // namespace quorble::render
