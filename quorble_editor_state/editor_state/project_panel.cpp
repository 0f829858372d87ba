#include "editor_state/project_panel.h"

#include "core/project/asset_registry.h"
#include "editor_state/path_components.h"

namespace quorble::editor_state {

namespace {

bool same_optional_path(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || same_path(std::string_view(*a), std::string_view(*b));
}

}  // namespace

std::shared_ptr<const std::string> ProjectPanelState::cached_file_size_display(const core::ProjectAsset& asset) {
  const auto found = file_size_cache.find(asset.id);
  if (found != file_size_cache.end() && found->second.imported_at == asset.imported_at &&
      same_optional_path(found->second.path, asset.file_path)) {
    return found->second.display;
  }
  auto display = std::make_shared<const std::string>(asset.file_size_display());
  file_size_cache[asset.id] = {asset.file_path, asset.imported_at, display};
  return display;
}

}  // namespace quorble::editor_state
