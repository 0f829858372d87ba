#include <gtest/gtest.h>

#include "api/session/document_session.h"
#include "editor_state/editor_state.h"
#include "ui/panels/project/project_items.h"
#include "ui/panels/project/project_selection.h"

namespace quorble::ui::panels::project {
namespace {

using core::AssetType;

core::ProjectAsset project_items_asset(std::uint64_t id, std::string name, AssetType type,
                                       std::string imported_at = "2026-01-01") {
  core::ProjectAsset asset;
  asset.id = id;
  asset.name = std::move(name);
  asset.asset_type = type;
  switch (type) {
    case AssetType::Video: asset.metadata = core::VideoMetadata{}; break;
    case AssetType::Image: asset.metadata = core::ImageMetadata{}; break;
    case AssetType::Audio: asset.metadata = core::AudioMetadata{}; break;
    case AssetType::Composition: asset.metadata = core::CompositionMetadata{}; break;
  }
  asset.imported_at = std::move(imported_at);
  return asset;
}

api::session::CompositionSummary project_items_comp(std::uint32_t id, std::string name) {
  api::session::CompositionSummary summary;
  summary.id = id;
  summary.name = std::move(name);
  return summary;
}

struct ProjectItemsFixture {
  std::vector<core::ProjectAsset> assets;
  api::session::DocumentView view;
  editor_state::ProjectPanelState panel;

  ProjectItemList list() const { return ProjectItemList(assets, view, panel); }
  std::vector<std::string> row_names() const {
    const auto items = list();
    std::vector<std::string> names;
    for (const auto& row : items.flatten()) {
      std::string name = row.folder ? "[" + items.folder(row.value)->name + "]" : items.items()[row.value].name;
      names.push_back(std::string(row.depth * 2, ' ') + name);
    }
    return names;
  }
};

TEST(ProjectItems, WithoutAssetsListsTheCompositionsByNameThenId) {
  ProjectItemsFixture f;
  f.view.compositions = {project_items_comp(1, "b"), project_items_comp(2, "a"), project_items_comp(3, "B"),
                         project_items_comp(0, "b")};
  // A registry asset of type Composition is never listed.
  f.assets.push_back(project_items_asset(5, "a", AssetType::Composition));
  const auto list = f.list();
  std::vector<std::uint64_t> ids;
  for (const auto& item : list.items()) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{kCompositionItemBit | 3, kCompositionItemBit | 2,
                                             kCompositionItemBit | 0, kCompositionItemBit | 1}));
  EXPECT_EQ(project_item_ref(list.items()[0]), core::ProjectItemRef::composition(3));
}

TEST(ProjectItems, SearchMatchesLowerCasedSubstrings) {
  struct Case {
    const char* query;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"BEACH", {"beach.mp4", "ÉTÉ BEACH.png"}},
      {"b e", {}},
      {" b", {"ÉTÉ BEACH.png"}},
      {"été", {"ÉTÉ BEACH.png"}},
      {"", {"beach.mp4", "song.wav", "ÉTÉ BEACH.png"}},
  };
  for (const auto& c : cases) {
    ProjectItemsFixture f;
    f.assets = {project_items_asset(1, "beach.mp4", AssetType::Video),
                project_items_asset(2, "song.wav", AssetType::Audio),
                project_items_asset(3, "ÉTÉ BEACH.png", AssetType::Image)};
    f.panel.filter_text = c.query;
    std::vector<std::string> names;
    const auto list = f.list();
    for (const auto& item : list.items()) names.push_back(item.name);
    EXPECT_EQ(names, c.expected) << "query '" << c.query << "'";
  }
}

TEST(ProjectItems, FoldersUnderAFilter) {
  ProjectItemsFixture f;
  f.assets = {project_items_asset(1, "beach.mp4", AssetType::Video),
              project_items_asset(2, "song.wav", AssetType::Audio)};
  f.view.directories = {{10, "Beach shots", {}}, {11, "Music", {}}, {12, "Empty", {}}, {13, "Inner", 11}};
  f.view.item_directories[core::ProjectItemRef::asset(2)] = 13;
  f.view.item_directories[core::ProjectItemRef::asset(1)] = 12;
  // No filter: folders collapsed, items of collapsed folders hidden.
  EXPECT_EQ(f.row_names(), (std::vector<std::string>{"[Beach shots]", "[Empty]", "[Music]"}));
  f.panel.expanded_folders = {11};
  EXPECT_EQ(f.row_names(), (std::vector<std::string>{"[Beach shots]", "[Empty]", "[Music]", "  [Inner]"}));
  // A type filter alone keeps every folder and expands none.
  f.panel.type_filter = {AssetType::Audio};
  EXPECT_EQ(f.row_names(), (std::vector<std::string>{"[Beach shots]", "[Empty]", "[Music]", "  [Inner]"}));
  // A search keeps folders whose name or content matches, all expanded.
  f.panel.type_filter.clear();
  f.panel.expanded_folders.clear();
  f.panel.filter_text = "SONG";
  EXPECT_EQ(f.row_names(), (std::vector<std::string>{"[Music]", "  [Inner]", "    song.wav"}));
  f.panel.filter_text = "beach";
  EXPECT_EQ(f.row_names(), (std::vector<std::string>{"[Beach shots]", "[Empty]", "  beach.mp4"}));
}

TEST(ProjectItems, SortOrdersAreTotalAndDescendingIsTheExactReverse) {
  ProjectItemsFixture f;
  f.assets = {project_items_asset(4, "x", AssetType::Audio, "2026-03"),
              project_items_asset(5, "X", AssetType::Image, "2026-01"),
              project_items_asset(6, "same", AssetType::Video, "2026-02"),
              project_items_asset(3, "Same", AssetType::Video, "2026-02")};
  f.view.compositions = {project_items_comp(7, "same")};
  f.view.directories = {{20, "same", {}}, {21, "a", {}}};
  auto ids = [&] {
    std::vector<std::string> out;
    const auto list = f.list();
    for (const auto& e : list.level(std::nullopt)) {
      const auto id = list.item_id(e);
      const auto d = decode_project_item(id);
      out.push_back((d.kind == ProjectItemIdKind::Folder ? "f" : d.kind == ProjectItemIdKind::Composition ? "c" : "a") +
                    std::to_string(d.id));
    }
    return out;
  };
  struct Case {
    std::uint8_t column;
    std::vector<std::string> ascending;
  };
  const Case cases[] = {
      // Equal names: asset, then folder, then composition (identity key).
      {0, {"f21", "a3", "a6", "f20", "c7", "a4", "a5"}},
      {1, {"f21", "f20", "c7", "a3", "a6", "a5", "a4"}},
      {2, {"f21", "f20", "c7", "a5", "a3", "a6", "a4"}},
  };
  for (const auto& c : cases) {
    f.panel.sort_column = c.column;
    f.panel.sort_descending = false;
    EXPECT_EQ(ids(), c.ascending) << "column " << int(c.column);
    f.panel.sort_descending = true;
    auto reversed = c.ascending;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(ids(), reversed) << "column " << int(c.column) << " descending";
  }
}

TEST(ProjectItems, IdsTooLargeToEncodeAreLeftOut) {
  ProjectItemsFixture f;
  f.assets = {project_items_asset(kFolderItemBit | 5, "big", AssetType::Video),
              project_items_asset(kCompositionItemBit | 5, "bigger", AssetType::Video),
              project_items_asset(5, "fine", AssetType::Video)};
  f.view.directories = {{kFolderItemBit + 1, "big folder", {}}, {1, "folder", {}}};
  const auto list = f.list();
  ASSERT_EQ(list.items().size(), 1u);
  EXPECT_EQ(list.items()[0].name, "fine");
  EXPECT_EQ(list.visible_ids(), (std::vector<ProjectItemId>{5, kFolderItemBit | 1}));
  EXPECT_FALSE(folder_item_id(kFolderItemBit).has_value());
  EXPECT_FALSE(asset_item_id(kFolderItemBit).has_value());
  EXPECT_EQ(decode_project_item(kFolderItemBit | 7), (DecodedProjectItem{ProjectItemIdKind::Folder, 7}));
  EXPECT_EQ(decode_project_item(kCompositionItemBit | kFolderItemBit | 7),
            (DecodedProjectItem{ProjectItemIdKind::Composition, 7}));
}

TEST(ProjectItems, AFolderCycleEndsTheWalk) {
  ProjectItemsFixture f;
  f.view.directories = {{1, "a", 2}, {2, "b", 1}, {3, "root", {}}};
  f.panel.expanded_folders = {1, 2, 3};
  EXPECT_EQ(f.row_names(), (std::vector<std::string>{"[root]"}));
  f.panel.filter_text = "zzz";
  EXPECT_FALSE(f.list().directory_has_visible_content(1));
}

// ---- Selection and drag and drop ---------------------------------------------------

TEST(ProjectSelection, ClickRules) {
  const std::vector<ProjectItemId> visible = {11, 12, 13, 14, 15, 16};
  editor_state::ProjectPanelState panel;
  // Shift without an anchor selects only the clicked item, anchor unset.
  select_project_item(panel, 13, visible, {.shift = true});
  EXPECT_EQ(panel.selected_keys, (std::set<std::uint64_t>{13}));
  EXPECT_EQ(panel.active_key, 13u);
  EXPECT_FALSE(panel.range_anchor.has_value());
  select_project_item(panel, 14, visible, {.shift = true});
  EXPECT_EQ(panel.selected_keys, (std::set<std::uint64_t>{14}));

  // Shift from the fifth to the second visible item selects two to five.
  select_project_item(panel, 16, visible, {});
  select_project_item(panel, 15, visible, {});
  select_project_item(panel, 12, visible, {.shift = true, .command = true});
  EXPECT_EQ(panel.selected_keys, (std::set<std::uint64_t>{12, 13, 14, 15}));
  EXPECT_EQ(panel.active_key, 12u);
  EXPECT_EQ(panel.range_anchor, 15u);

  // An anchor that is no longer visible makes the shift-click a plain click.
  select_project_item(panel, 14, std::vector<ProjectItemId>{11, 12, 14}, {.shift = true});
  EXPECT_EQ(panel.selected_keys, (std::set<std::uint64_t>{14}));
  EXPECT_EQ(panel.range_anchor, 14u);

  // Command on the only selected item clears everything.
  select_project_item(panel, 14, visible, {.command = true});
  EXPECT_TRUE(panel.selected_keys.empty());
  EXPECT_FALSE(panel.active_key.has_value());
  EXPECT_FALSE(panel.range_anchor.has_value());
  select_project_item(panel, 11, visible, {.command = true});
  select_project_item(panel, 12, visible, {.command = true});
  EXPECT_EQ(panel.selected_keys, (std::set<std::uint64_t>{11, 12}));
  EXPECT_EQ(panel.active_key, 12u);
}

TEST(ProjectSelection, CleanUpContextClickAndSelectedIds) {
  editor_state::ProjectPanelState panel;
  panel.active_key = 7;
  clean_up_project_selection(panel);
  EXPECT_EQ(panel.selected_keys, (std::set<std::uint64_t>{7}));
  panel.active_key.reset();
  panel.range_anchor = 7;
  clean_up_project_selection(panel);
  EXPECT_TRUE(panel.selected_keys.empty());
  EXPECT_FALSE(panel.range_anchor.has_value());
  EXPECT_TRUE(selected_project_item_ids(panel).empty());

  panel.selected_keys = {3, 1, 2};
  panel.active_key = 1;
  prepare_context_project_selection(panel, 2);
  EXPECT_EQ(panel.selected_keys.size(), 3u);
  EXPECT_EQ(panel.active_key, 2u);
  prepare_context_project_selection(panel, 9);
  EXPECT_EQ(selected_project_item_ids(panel), (std::vector<ProjectItemId>{9}));
  EXPECT_EQ(panel.range_anchor, 9u);
}

TEST(ProjectSelection, DragPayloadsAndDrops) {
  editor_state::EditorState state;
  auto& panel = state.project_panel;
  const ProjectItemId folder = kFolderItemBit | 4;
  const ProjectItemId comp = kCompositionItemBit | 2;
  panel.selected_keys = {5, folder, comp};
  panel.active_key = 5;
  // The dragged one first, then the rest; the selection stays.
  EXPECT_EQ(project_dragged_selection(panel, comp), (std::vector<ProjectItemId>{comp, 5, folder}));
  EXPECT_EQ(project_dragged_selection(panel, 77), (std::vector<ProjectItemId>{77}));
  EXPECT_EQ(panel.selected_keys.size(), 3u);

  panel.dragged_items = project_dragged_selection(panel, comp);
  ASSERT_TRUE(queue_project_drop(state, std::uint64_t{9}));
  EXPECT_FALSE(panel.dragged_items.has_value());
  ASSERT_EQ(state.intents.size(), 1u);
  const auto& mutation = std::get<editor_state::editor_intent::ProjectMutation>(state.intents[0]);
  const auto& move = std::get<api::session::mutation::MoveProjectEntries>(mutation.request.kind);
  EXPECT_EQ(move.directories, (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(move.items, (std::vector<core::ProjectItemRef>{core::ProjectItemRef::composition(2),
                                                           core::ProjectItemRef::asset(5)}));
  EXPECT_EQ(move.target, 9u);

  // A folder dropped on itself is left out; alone, nothing is queued.
  panel.dragged_items = std::vector<ProjectItemId>{folder};
  EXPECT_FALSE(queue_project_drop(state, std::uint64_t{4}));
  EXPECT_FALSE(panel.dragged_items.has_value());
  EXPECT_FALSE(queue_project_drop(state, std::nullopt));
  EXPECT_EQ(state.intents.size(), 1u);
}

TEST(ProjectSelection, AutoScrollFallsOffQuadratically) {
  EXPECT_FLOAT_EQ(project_drag_auto_scroll_delta(109.0f, 100.0f, 500.0f), 10.125f);
  EXPECT_FLOAT_EQ(project_drag_auto_scroll_delta(90.0f, 100.0f, 500.0f), 18.0f);
  EXPECT_FLOAT_EQ(project_drag_auto_scroll_delta(491.0f, 100.0f, 500.0f), -10.125f);
  EXPECT_FLOAT_EQ(project_drag_auto_scroll_delta(300.0f, 100.0f, 500.0f), 0.0f);
  EXPECT_FLOAT_EQ(project_drag_auto_scroll_delta(136.0f, 100.0f, 500.0f), 0.0f);
}

}  // namespace
}  // namespace quorble::ui::panels::project
