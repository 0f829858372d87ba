#pragma once

// The project panel's view state: the new-composition dialog's fields, the
// asset list's columns and filter, and the cache of file-size texts.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/project/asset_metadata.h"

namespace quorble::core {
struct ProjectAsset;
}

namespace quorble::editor_state {

struct ProjectAssetFileSizeCacheEntry {
  // The asset's path and import stamp when the text was made.
  std::optional<std::string> path;
  std::string imported_at;
  std::shared_ptr<const std::string> display;
};

// What the project panel keeps of an asset's thumbnail: the texture (by the
// UI renderer's id) and its pixel size, and the asset revision it was made
// for; `loaded` once an attempt for that revision was made, failed or not.
struct ProjectAssetThumbnailCache {
  std::optional<std::uint64_t> texture;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> texture_size;
  std::uint64_t revision = 0;
  bool loaded = false;
};

// An item operation waiting for the user (while one waits, keyboard input
// goes to the modal dialog); filled by the panel.
struct ProjectItemOperation {};

struct ProjectPanelState {
  std::string new_composition_name = "New Composition";
  std::uint32_t new_composition_width = 1920;
  std::uint32_t new_composition_height = 1080;
  std::uint32_t new_composition_fps = 60;
  double new_composition_duration = 30.0;
  bool new_composition_dialog_open = false;
  // Name, type, date, file size, dimensions, duration.
  std::array<float, 6> column_widths = {220.0f, 90.0f, 104.0f, 88.0f, 104.0f, 88.0f};
  std::array<bool, 6> column_visible = {true, true, true, true, true, true};
  // The folder tree as a table; else the current folder as a thumbnail grid.
  bool list_view = true;
  std::string filter_text;
  std::map<std::uint64_t, ProjectAssetFileSizeCacheEntry> file_size_cache;

  std::optional<std::uint64_t> selected_item;
  std::optional<std::uint64_t> rename_target;
  std::string rename_text;
  std::optional<ProjectItemOperation> pending_item_operation;
  std::optional<std::uint64_t> folder_menu_target;
  std::set<std::uint64_t> expanded_folders;
  std::set<std::uint64_t> selected_assets;
  // The selection by item key (a folder's id with bit 62 set, a
  // composition's with bit 63, an asset's with neither), its active item
  // and shift-selection anchor, the folder shown and a folder to reveal on
  // the next draw.
  std::set<std::uint64_t> selected_keys;
  std::optional<std::uint64_t> active_key;
  std::optional<std::uint64_t> range_anchor;
  std::optional<std::uint64_t> current_directory;
  std::optional<std::uint64_t> reveal_directory;
  std::map<std::uint64_t, ProjectAssetThumbnailCache> thumbnail_cache;
  // The item list's type filter (empty: every type) and its sort: Name 0,
  // Type 1, Date 2.
  std::vector<core::AssetType> type_filter;
  std::uint8_t sort_column = 0;
  bool sort_descending = false;
  // The item keys a drag in progress carries, the dragged one first; absent
  // while no drag is in progress.
  std::optional<std::vector<std::uint64_t>> dragged_items;
  // An item to scroll into view when the list next draws its row.
  std::optional<std::uint64_t> scroll_to_item;
  // The inline rename field takes the keyboard on its next draw.
  bool rename_focus_pending = false;
  // The item whose properties dialog is open.
  std::optional<std::uint64_t> properties_target;
  // An item the panel adds to the active composition as a layer.
  std::optional<std::uint64_t> pending_timeline_add;

  // The asset's file-size text, read from the file system only when the
  // cached one was made for another path (compared component by component)
  // or another import of the asset.
  std::shared_ptr<const std::string> cached_file_size_display(const core::ProjectAsset& asset);
};

}  // namespace quorble::editor_state
