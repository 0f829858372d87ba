#pragma once

// The project panel's data model: which assets, compositions and folders are
// listed under the panel's search and type filter, how they form folder
// levels, how a level is ordered and how the folder tree flattens into the
// list view's rows. Everything is rebuilt each frame from the registry's
// assets, the document view and the panel state; nothing survives the frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/project/asset_registry.h"
#include "core/project/project.h"

namespace quorble::api::session {
struct DocumentView;
}
namespace quorble::editor_state {
struct ProjectPanelState;
}

namespace quorble::ui::panels::project {

// One 64-bit name for every listed thing: a folder's id with bit 62 set, a
// composition's id with bit 63 set, an asset's id as it is. Folder and asset
// ids at or above 2^62 have no encoding.
using ProjectItemId = std::uint64_t;
inline constexpr std::uint64_t kFolderItemBit = std::uint64_t{1} << 62;
inline constexpr std::uint64_t kCompositionItemBit = std::uint64_t{1} << 63;

enum class ProjectItemIdKind : std::uint8_t { Folder, Composition, Asset };
struct DecodedProjectItem {
  ProjectItemIdKind kind = ProjectItemIdKind::Asset;
  std::uint64_t id = 0;
  bool operator==(const DecodedProjectItem&) const = default;
};

// Absent for ids that cannot be encoded.
std::optional<ProjectItemId> folder_item_id(std::uint64_t folder_id) noexcept;
std::optional<ProjectItemId> asset_item_id(std::uint64_t asset_id) noexcept;
inline ProjectItemId composition_item_id(std::uint32_t composition_id) noexcept {
  return kCompositionItemBit | composition_id;
}
DecodedProjectItem decode_project_item(ProjectItemId id) noexcept;

// The folder assignment key of a listed item: a composition reference for
// composition items, an asset reference otherwise.
core::ProjectItemRef project_item_ref(const core::ProjectAsset& item) noexcept;

// Folder 0, Composition 1, Video 2, Image 3, Audio 4.
std::uint8_t project_type_rank(core::AssetType type) noexcept;
inline constexpr std::uint8_t kFolderTypeRank = 0;
// The icon font glyph of a kind (folder: U+EAAD).
char32_t project_type_glyph(core::AssetType type) noexcept;
inline constexpr char32_t kFolderGlyph = 0xEAAD;

enum class ProjectSortColumn : std::uint8_t { Name = 0, Type = 1, Date = 2 };

// A folder (its id) or an item (its index in the filtered item list).
struct ProjectSiblingEntry {
  bool folder = false;
  std::uint64_t value = 0;
  bool operator==(const ProjectSiblingEntry&) const = default;
};

// One row of the list view.
struct ProjectListEntry {
  bool folder = false;
  std::uint64_t value = 0;
  std::uint32_t depth = 0;
  bool operator==(const ProjectListEntry&) const = default;
};

// Full Unicode lower-casing (root locale) of UTF-8 text.
std::string project_lower(std::string_view text);

// One frame's item list. Names are lower-cased once here, not in the
// comparator: a level of thousands of items would otherwise lower-case each
// name a dozen times per frame.
class ProjectItemList {
 public:
  // `registry_assets` is the registry's all_assets_sorted copy.
  ProjectItemList(std::vector<core::ProjectAsset> registry_assets, const api::session::DocumentView& view,
                  const editor_state::ProjectPanelState& panel);

  // The filtered item list: media assets and composition items, by name
  // (bytes, case-sensitive) then id. Row indices point into it.
  const std::vector<core::ProjectAsset>& items() const noexcept { return items_; }
  bool filter_active() const noexcept { return filter_active_; }

  bool directory_name_matches(std::string_view folder_name) const;
  bool directory_has_visible_content(std::uint64_t folder_id) const;

  // The filtered, sorted entries whose parent is `parent` (absent: root).
  std::vector<ProjectSiblingEntry> level(std::optional<std::uint64_t> parent) const;
  void sort_siblings(std::vector<ProjectSiblingEntry>& entries) const;
  // The list view's rows, depth first.
  std::vector<ProjectListEntry> flatten() const;
  // The ids in display order: the rows' ids in the list view, the current
  // folder's level in the thumbnail grid.
  std::vector<ProjectItemId> visible_ids() const;

  ProjectItemId item_id(const ProjectSiblingEntry& entry) const noexcept;
  ProjectItemId item_id(const ProjectListEntry& entry) const noexcept {
    return item_id(ProjectSiblingEntry{entry.folder, entry.value});
  }
  // The folder's record in the document view; null when not found.
  const core::ProjectDirectory* folder(std::uint64_t folder_id) const;

 private:
  struct FolderInfo {
    const core::ProjectDirectory* record = nullptr;
    std::string lower_name;
    // Memo of directory_has_visible_content within this frame: 0 unknown,
    // 1 visible, 2 hidden, 3 being computed (a cycle counts as hidden).
    mutable std::uint8_t visible_state = 0;
  };
  bool has_visible_content(std::uint64_t folder_id, std::uint32_t depth) const;
  void append(std::optional<std::uint64_t> parent, std::uint32_t depth, std::vector<ProjectListEntry>& out,
              std::vector<std::uint64_t>& path) const;

  const api::session::DocumentView& view_;
  const editor_state::ProjectPanelState& panel_;
  std::vector<core::ProjectAsset> items_;
  std::vector<std::string> item_lower_names_;
  // Each item's folder (absent: root).
  std::vector<std::optional<std::uint64_t>> item_folders_;
  std::string lower_query_;
  bool filter_active_ = false;
  // The document view's folders whose id can be encoded, in view order.
  std::vector<std::uint64_t> folder_order_;
  std::unordered_map<std::uint64_t, FolderInfo> folders_;
  // Folder ids with at least one listed item directly inside.
  std::unordered_map<std::uint64_t, std::uint32_t> folder_item_counts_;
  // Children folders by parent (root: key absent in `root_children_`).
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> child_folders_;
  std::vector<std::uint64_t> root_children_;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> folder_items_;
  std::vector<std::size_t> root_items_;
};

}  // namespace quorble::ui::panels::project
