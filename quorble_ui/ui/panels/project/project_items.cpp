#include "ui/panels/project/project_items.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <spdlog/spdlog.h>

#include "api/session/document_session.h"
#include "editor_state/project_panel.h"
#include "ui/i18n/search.h"

namespace quorble::ui::panels::project {

namespace {

// Folders nested deeper than this are not descended into: the model keeps
// folder trees acyclic, but a broken one must not recurse without end.
constexpr std::uint32_t kProjectItemsMaxDepth = 256;

}  // namespace

std::string project_lower(std::string_view text) {
  std::string out;
  i18n::unicode_lower(text, out);
  return out;
}

std::optional<ProjectItemId> folder_item_id(std::uint64_t folder_id) noexcept {
  if (folder_id >= kFolderItemBit) return std::nullopt;
  return folder_id | kFolderItemBit;
}

std::optional<ProjectItemId> asset_item_id(std::uint64_t asset_id) noexcept {
  if (asset_id >= kFolderItemBit) return std::nullopt;
  return asset_id;
}

DecodedProjectItem decode_project_item(ProjectItemId id) noexcept {
  if ((id & kFolderItemBit) != 0 && (id & kCompositionItemBit) == 0) {
    return {ProjectItemIdKind::Folder, id & ~kFolderItemBit};
  }
  if ((id & kCompositionItemBit) != 0) return {ProjectItemIdKind::Composition, id & 0xFFFF'FFFFu};
  return {ProjectItemIdKind::Asset, id};
}

core::ProjectItemRef project_item_ref(const core::ProjectAsset& item) noexcept {
  if (std::holds_alternative<core::CompositionMetadata>(item.metadata)) {
    return core::ProjectItemRef::composition(static_cast<std::uint32_t>(item.id & 0xFFFF'FFFFu));
  }
  return core::ProjectItemRef::asset(item.id);
}

std::uint8_t project_type_rank(core::AssetType type) noexcept {
  switch (type) {
    case core::AssetType::Composition: return 1;
    case core::AssetType::Video: return 2;
    case core::AssetType::Image: return 3;
    case core::AssetType::Audio: return 4;
  }
  return 5;
}

char32_t project_type_glyph(core::AssetType type) noexcept {
  switch (type) {
    case core::AssetType::Composition: return 0xEAFF;
    case core::AssetType::Video: return 0xED22;
    case core::AssetType::Image: return 0xEB0A;
    case core::AssetType::Audio: return 0xEB51;
  }
  return 0xEB0A;
}

ProjectItemList::ProjectItemList(std::vector<core::ProjectAsset> registry_assets,
                                 const api::session::DocumentView& view,
                                 const editor_state::ProjectPanelState& panel)
    : view_(view), panel_(panel) {
  const auto& types = panel.type_filter;
  filter_active_ = !panel.filter_text.empty() || !types.empty();
  if (!panel.filter_text.empty()) lower_query_ = project_lower(panel.filter_text);

  std::vector<std::string> lowers;
  auto keep = [&](const core::ProjectAsset& asset, std::string& lower) {
    if (!types.empty() && std::find(types.begin(), types.end(), asset.asset_type) == types.end()) return false;
    lower = project_lower(asset.name);
    return lower_query_.empty() || lower.find(lower_query_) != std::string::npos;
  };
  items_.reserve(registry_assets.size() + view.compositions.size());
  for (auto& asset : registry_assets) {
    if (asset.asset_type == core::AssetType::Composition) continue;
    if (!asset_item_id(asset.id)) {
      // Such an id would decode as a folder or a composition.
      spdlog::warn("project panel: asset {} has an id too large to list; left out", asset.id);
      continue;
    }
    std::string lower;
    if (!keep(asset, lower)) continue;
    items_.push_back(std::move(asset));
    lowers.push_back(std::move(lower));
  }
  for (const auto& summary : view.compositions) {
    core::ProjectAsset item;
    item.id = composition_item_id(summary.id);
    item.name = summary.name;
    item.asset_type = core::AssetType::Composition;
    item.metadata = core::CompositionMetadata{summary.settings.width, summary.settings.height,
                                              static_cast<double>(summary.settings.frame_rate),
                                              summary.settings.duration};
    std::string lower;
    if (!keep(item, lower)) continue;
    items_.push_back(std::move(item));
    lowers.push_back(std::move(lower));
  }

  // By name (bytes), then id; the order of equal pairs cannot matter since
  // ids are unique, but keep it stable all the same.
  std::vector<std::size_t> order(items_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int c = items_[a].name.compare(items_[b].name);
    if (c != 0) return c < 0;
    return items_[a].id < items_[b].id;
  });
  std::vector<core::ProjectAsset> sorted;
  sorted.reserve(items_.size());
  item_lower_names_.reserve(items_.size());
  for (std::size_t index : order) {
    sorted.push_back(std::move(items_[index]));
    item_lower_names_.push_back(std::move(lowers[index]));
  }
  items_ = std::move(sorted);

  folders_.reserve(view.directories.size());
  for (const auto& dir : view.directories) {
    if (!folder_item_id(dir.id)) {
      spdlog::warn("project panel: folder {} has an id too large to list; left out", dir.id);
      continue;
    }
    auto [it, inserted] = folders_.try_emplace(dir.id);
    if (!inserted) continue;
    it->second.record = &dir;
    it->second.lower_name = project_lower(dir.name);
    folder_order_.push_back(dir.id);
  }
  for (std::uint64_t id : folder_order_) {
    const auto& parent = folders_.at(id).record->parent_id;
    if (parent) {
      child_folders_[*parent].push_back(id);
    } else {
      root_children_.push_back(id);
    }
  }

  item_folders_.resize(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto found = view.item_directories.find(project_item_ref(items_[i]));
    if (found == view.item_directories.end()) {
      root_items_.push_back(i);
      continue;
    }
    item_folders_[i] = found->second;
    folder_items_[found->second].push_back(i);
  }
}

const core::ProjectDirectory* ProjectItemList::folder(std::uint64_t folder_id) const {
  const auto found = folders_.find(folder_id);
  return found == folders_.end() ? nullptr : found->second.record;
}

bool ProjectItemList::directory_name_matches(std::string_view folder_name) const {
  if (panel_.filter_text.empty()) return true;
  return project_lower(folder_name).find(lower_query_) != std::string::npos;
}

bool ProjectItemList::directory_has_visible_content(std::uint64_t folder_id) const {
  if (!filter_active_) return true;
  return has_visible_content(folder_id, 0);
}

bool ProjectItemList::has_visible_content(std::uint64_t folder_id, std::uint32_t depth) const {
  const auto info = folders_.find(folder_id);
  if (info != folders_.end()) {
    if (info->second.visible_state == 1) return true;
    if (info->second.visible_state >= 2) return false;
  }
  if (folder_items_.contains(folder_id)) {
    if (info != folders_.end()) info->second.visible_state = 1;
    return true;
  }
  if (info == folders_.end() || depth >= kProjectItemsMaxDepth) return false;
  info->second.visible_state = 3;
  bool visible = false;
  if (const auto children = child_folders_.find(folder_id); children != child_folders_.end()) {
    for (std::uint64_t child : children->second) {
      const auto& child_info = folders_.at(child);
      const bool name_matches =
          lower_query_.empty() || child_info.lower_name.find(lower_query_) != std::string::npos;
      if (name_matches || has_visible_content(child, depth + 1)) {
        visible = true;
        break;
      }
    }
  }
  info->second.visible_state = visible ? 1 : 2;
  return visible;
}

std::vector<ProjectSiblingEntry> ProjectItemList::level(std::optional<std::uint64_t> parent) const {
  std::vector<ProjectSiblingEntry> entries;
  const std::vector<std::uint64_t>* folders = &root_children_;
  const std::vector<std::size_t>* items = &root_items_;
  if (parent) {
    const auto f = child_folders_.find(*parent);
    folders = f == child_folders_.end() ? nullptr : &f->second;
    const auto i = folder_items_.find(*parent);
    items = i == folder_items_.end() ? nullptr : &i->second;
  }
  entries.reserve((folders ? folders->size() : 0) + (items ? items->size() : 0));
  if (folders) {
    for (std::uint64_t id : *folders) {
      if (filter_active_) {
        const auto& info = folders_.at(id);
        const bool name_matches = lower_query_.empty() || info.lower_name.find(lower_query_) != std::string::npos;
        if (!name_matches && !has_visible_content(id, 0)) continue;
      }
      entries.push_back({true, id});
    }
  }
  if (items) {
    for (std::size_t index : *items) entries.push_back({false, index});
  }
  sort_siblings(entries);
  return entries;
}

void ProjectItemList::sort_siblings(std::vector<ProjectSiblingEntry>& entries) const {
  struct Key {
    std::uint8_t rank;
    std::string_view date;
    std::string_view lower_name;
    std::uint64_t identity;
  };
  static const std::string kNoName;
  std::vector<Key> keys;
  keys.reserve(entries.size());
  for (const auto& entry : entries) {
    if (entry.folder) {
      const auto found = folders_.find(entry.value);
      const std::string& lower = found == folders_.end() ? kNoName : found->second.lower_name;
      keys.push_back({kFolderTypeRank, {}, lower, entry.value | kFolderItemBit});
    } else {
      const auto& item = items_[entry.value];
      keys.push_back({project_type_rank(item.asset_type), item.imported_at, item_lower_names_[entry.value], item.id});
    }
  }
  const auto column = static_cast<ProjectSortColumn>(panel_.sort_column);
  auto ascending = [&](const Key& a, const Key& b) {
    if (column == ProjectSortColumn::Type && a.rank != b.rank) return a.rank < b.rank;
    if (column == ProjectSortColumn::Date && a.date != b.date) return a.date < b.date;
    if (a.lower_name != b.lower_name) return a.lower_name < b.lower_name;
    return a.identity < b.identity;
  };
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const bool descending = panel_.sort_descending;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // Descending reverses the whole comparator, tie-breaks included.
    return descending ? ascending(keys[b], keys[a]) : ascending(keys[a], keys[b]);
  });
  std::vector<ProjectSiblingEntry> sorted;
  sorted.reserve(entries.size());
  for (std::size_t index : order) sorted.push_back(entries[index]);
  entries = std::move(sorted);
}

void ProjectItemList::append(std::optional<std::uint64_t> parent, std::uint32_t depth,
                             std::vector<ProjectListEntry>& out, std::vector<std::uint64_t>& path) const {
  for (const auto& entry : level(parent)) {
    out.push_back({entry.folder, entry.value, depth});
    if (!entry.folder) continue;
    const bool expanded = !panel_.filter_text.empty() || panel_.expanded_folders.contains(entry.value);
    if (!expanded || depth + 1 >= kProjectItemsMaxDepth) continue;
    if (std::find(path.begin(), path.end(), entry.value) != path.end()) continue;
    path.push_back(entry.value);
    append(entry.value, depth + 1, out, path);
    path.pop_back();
  }
}

std::vector<ProjectListEntry> ProjectItemList::flatten() const {
  std::vector<ProjectListEntry> rows;
  std::vector<std::uint64_t> path;
  append(std::nullopt, 0, rows, path);
  return rows;
}

ProjectItemId ProjectItemList::item_id(const ProjectSiblingEntry& entry) const noexcept {
  if (entry.folder) return entry.value | kFolderItemBit;
  return items_[entry.value].id;
}

std::vector<ProjectItemId> ProjectItemList::visible_ids() const {
  std::vector<ProjectItemId> ids;
  if (panel_.list_view) {
    for (const auto& row : flatten()) ids.push_back(item_id(row));
  } else {
    for (const auto& entry : level(panel_.current_directory)) ids.push_back(item_id(entry));
  }
  return ids;
}

}  // namespace quorble::ui::panels::project
