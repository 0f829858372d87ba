#include "api/lua/methods/asset.h"

#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "api/lua/methods/support.h"
#include "core/base/text.h"
#include "core/project/asset_registry.h"

namespace quorble::api::lua::methods::asset {

namespace {

const char* type_name(core::AssetType type) {
  switch (type) {
    case core::AssetType::Video: return "video";
    case core::AssetType::Image: return "image";
    case core::AssetType::Audio: return "audio";
    case core::AssetType::Composition: break;
  }
  return "composition";
}

tl::expected<core::ProjectAsset, MethodError> existing_asset(const session::Application& app, std::uint64_t id) {
  auto asset = app.session.project.assets->get_asset(id);
  if (!asset) return tl::unexpected(runtime_error(fmt::format("asset {} not found", id)));
  return std::move(*asset);
}

MethodOutcome run(session::Application& app, session::ProjectMutationRequest request) {
  auto summary = execute_project_mutation(app, std::move(request));
  if (!summary) return tl::unexpected(std::move(summary.error()));
  return MethodResult{};
}

}  // namespace

MethodOutcome list_assets(session::Application& app, const Args&) {
  std::vector<std::uint64_t> ids;
  for (const core::ProjectAsset& asset : app.session.project.assets->all_assets_sorted()) ids.push_back(asset.id);
  return MethodResult{std::move(ids)};
}

MethodOutcome find_asset(session::Application& app, const Args& args) {
  const std::string& query = arg_text(args[0]);
  const core::ProjectAssetManager& registry = *app.session.project.assets;
  if (auto by_path = registry.find_by_path(query)) return MethodResult{std::optional<std::uint64_t>(*by_path)};
  for (const core::ProjectAsset& asset : registry.all_assets_sorted()) {
    if (asset.name == query) return MethodResult{std::optional<std::uint64_t>(asset.id)};
  }
  return MethodResult{std::optional<std::uint64_t>()};
}

MethodOutcome get_asset(session::Application& app, const Args& args) {
  auto asset = existing_asset(app, arg_u64(args[0]));
  if (!asset) return tl::unexpected(std::move(asset.error()));
  nlohmann::json table = nlohmann::json::object();
  table["id"] = asset->id;
  table["name"] = asset->name;
  table["type"] = type_name(asset->asset_type);
  if (asset->file_path) table["path"] = core::utf8_lossy(*asset->file_path);
  std::visit(
      [&](const auto& metadata) {
        using M = std::decay_t<decltype(metadata)>;
        if constexpr (!std::is_same_v<M, core::AudioMetadata>) {
          table["width"] = metadata.width;
          table["height"] = metadata.height;
        }
        if constexpr (!std::is_same_v<M, core::ImageMetadata>) table["duration"] = metadata.duration_secs;
        if constexpr (std::is_same_v<M, core::VideoMetadata> || std::is_same_v<M, core::CompositionMetadata>) {
          table["fps"] = metadata.frame_rate;
        }
        if constexpr (std::is_same_v<M, core::AudioMetadata>) {
          table["sample_rate"] = metadata.sample_rate;
          table["channels"] = metadata.channels;
        }
      },
      asset->metadata);
  return MethodResult{std::move(table)};
}

MethodOutcome import_asset(session::Application& app, const Args& args) {
  if (auto allowed = require_capability(app, automation::AutomationCapability::FileRead); !allowed) {
    return tl::unexpected(std::move(allowed.error()));
  }
  const std::string& path = arg_text(args[0]);
  auto summary = execute_project_mutation(app, session::mutation::ImportAsset{path, std::nullopt, std::nullopt});
  if (!summary) return tl::unexpected(std::move(summary.error()));
  if (summary->selected_item && summary->selected_item->kind == core::ProjectItemKind::Asset) {
    return MethodResult{summary->selected_item->id};
  }
  if (auto found = app.session.project.assets->find_by_path(path)) return MethodResult{*found};
  return tl::unexpected(runtime_error(fmt::format("unsupported asset type or import failed: {}", path)));
}

MethodOutcome rename_asset(session::Application& app, const Args& args) {
  const std::uint64_t id = arg_u64(args[0]);
  if (auto asset = existing_asset(app, id); !asset) return tl::unexpected(std::move(asset.error()));
  return run(app, session::mutation::RenameAsset{id, arg_text(args[1])});
}

MethodOutcome remove_asset(session::Application& app, const Args& args) {
  const std::uint64_t id = arg_u64(args[0]);
  if (auto asset = existing_asset(app, id); !asset) return tl::unexpected(std::move(asset.error()));
  return run(app, session::mutation::RemoveAsset{id});
}

MethodOutcome replace_asset(session::Application& app, const Args& args) {
  if (auto allowed = require_capability(app, automation::AutomationCapability::FileRead); !allowed) {
    return tl::unexpected(std::move(allowed.error()));
  }
  const std::uint64_t id = arg_u64(args[0]);
  if (auto asset = existing_asset(app, id); !asset) return tl::unexpected(std::move(asset.error()));
  return run(app, session::mutation::RelinkAsset{id, arg_text(args[1]), std::nullopt,
                                                 session::RelinkPolicy::AcceptChanged});
}

}  // namespace quorble::api::lua::methods::asset
