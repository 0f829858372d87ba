#include <gtest/gtest.h>

#include <algorithm>

#include "editor_state/editor_state.h"
#include "ui/panels/project/project_context_menu.h"

namespace quorble::ui::panels::project {
namespace {

core::ProjectAsset menu_test_composition(std::uint32_t id, std::string name) {
  core::ProjectAsset entry;
  entry.id = composition_item_id(id);
  entry.name = std::move(name);
  entry.asset_type = core::AssetType::Composition;
  entry.metadata = core::CompositionMetadata{};
  return entry;
}

core::ProjectAsset menu_test_asset(std::uint64_t id, std::optional<std::string> path) {
  core::ProjectAsset entry;
  entry.id = id;
  entry.name = "clip";
  entry.file_path = std::move(path);
  entry.asset_type = core::AssetType::Video;
  entry.metadata = core::VideoMetadata{};
  return entry;
}

// A copy of the row: the row lists are often temporaries.
std::optional<ProjectMenuRow> menu_row(const std::vector<ProjectMenuRow>& rows, ProjectMenuCommand command) {
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const ProjectMenuRow& r) { return !r.separator && r.command == command; });
  if (found == rows.end()) return std::nullopt;
  return *found;
}

TEST(ProjectContextMenu, PasteDuplicatesTheCopiedCompositionNotTheClickedOne) {
  editor_state::EditorState state;
  const auto a = menu_test_composition(1, "A");
  const auto b = menu_test_composition(2, "B");
  EXPECT_FALSE(menu_row(asset_context_menu_rows(state, b), ProjectMenuCommand::PasteComposition)->enabled);
  // Layers on the clipboard are no composition to paste.
  state.clipboard.replace_content(editor_state::clipboard_content::Layers{});
  EXPECT_FALSE(menu_row(asset_context_menu_rows(state, b), ProjectMenuCommand::PasteComposition)->enabled);

  run_asset_menu_command(state, a, ProjectMenuCommand::CopyComposition);
  for (const auto command :
       {ProjectMenuCommand::PasteComposition, ProjectMenuCommand::PasteCompositionWithPrecompositions}) {
    state.intents.clear();
    const auto rows = asset_context_menu_rows(state, b);
    ASSERT_TRUE(menu_row(rows, command)->enabled);
    run_asset_menu_command(state, b, command);
    ASSERT_EQ(state.intents.size(), 1u);
    const auto& mutation = std::get<editor_state::editor_intent::ProjectMutation>(state.intents[0]);
    EXPECT_EQ(std::get<api::session::mutation::DuplicateComposition>(mutation.request.kind).composition_id, 1u);
  }
}

TEST(ProjectContextMenu, RowsFollowTheEntryKind) {
  editor_state::EditorState state;
  const auto composition_rows = asset_context_menu_rows(state, menu_test_composition(3, "C"));
  EXPECT_EQ(menu_row(composition_rows, ProjectMenuCommand::ReplaceFootage), std::nullopt);
  EXPECT_FALSE(menu_row(composition_rows, ProjectMenuCommand::CopyFilePath)->enabled);
  ASSERT_NE(menu_row(composition_rows, ProjectMenuCommand::OpenComposition), std::nullopt);

  const auto without_path = asset_context_menu_rows(state, menu_test_asset(5, std::nullopt));
  EXPECT_FALSE(menu_row(without_path, ProjectMenuCommand::CopyFilePath)->enabled);
  EXPECT_EQ(menu_row(without_path, ProjectMenuCommand::OpenComposition), std::nullopt);
  ASSERT_NE(menu_row(without_path, ProjectMenuCommand::ReplaceFootage), std::nullopt);
  const auto with_path = asset_context_menu_rows(state, menu_test_asset(5, "/media/a.mov"));
  EXPECT_TRUE(menu_row(with_path, ProjectMenuCommand::CopyFilePath)->enabled);
  // Separators never stand first, last or twice in a row.
  for (const auto* rows : {&composition_rows, &without_path}) {
    EXPECT_FALSE(rows->front().separator);
    EXPECT_FALSE(rows->back().separator);
    for (std::size_t i = 1; i < rows->size(); ++i) EXPECT_FALSE((*rows)[i].separator && (*rows)[i - 1].separator);
  }
}

TEST(ProjectContextMenu, CopyFilePathHandsOverValidText) {
  editor_state::EditorState state;
  const auto effect =
      run_asset_menu_command(state, menu_test_asset(5, std::string("/m/a\xff.mov")), ProjectMenuCommand::CopyFilePath);
  ASSERT_TRUE(effect.system_clipboard_text.has_value());
  EXPECT_EQ(*effect.system_clipboard_text, "/m/a\xEF\xBF\xBD.mov");
}

TEST(ProjectContextMenu, AddToTimelineRefusesTheActiveCompositionAndItsHolders) {
  // 1 nests 2, 2 nests 3 (active), 4 stands apart; 5 nests 4.
  editor_state::EditorState state;
  state.document.active_composition = 3;
  state.document.nested_compositions = {{1, {2}}, {2, {3}}, {5, {4}}};
  struct Case {
    std::uint32_t composition;
    bool enabled;
  };
  for (const Case c : {Case{3, false}, Case{2, false}, Case{1, false}, Case{4, true}, Case{5, true}}) {
    const auto entry = menu_test_composition(c.composition, "X");
    const auto row = menu_row(asset_context_menu_rows(state, entry), ProjectMenuCommand::AddToTimeline);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->enabled, c.enabled) << c.composition;
    EXPECT_EQ(row->disabled_hint_key, "project.add_to_timeline_cycle");
    state.project_panel.pending_timeline_add.reset();
    run_asset_menu_command(state, entry, ProjectMenuCommand::AddToTimeline);
    EXPECT_EQ(state.project_panel.pending_timeline_add.has_value(), c.enabled) << c.composition;
  }
  EXPECT_TRUE(menu_row(asset_context_menu_rows(state, menu_test_asset(9, std::nullopt)),
                       ProjectMenuCommand::AddToTimeline)
                  ->enabled);
}

TEST(ProjectContextMenu, NestingThatLoopsEndsTheWalk) {
  api::session::DocumentView view;
  view.nested_compositions = {{1, {2}}, {2, {1}}};
  EXPECT_TRUE(composition_contains(view, 1, 2));
  EXPECT_TRUE(composition_contains(view, 1, 1));
  EXPECT_FALSE(composition_contains(view, 1, 7));
}

TEST(ProjectContextMenu, RenameSelectsOnlyTheEntryAndDeleteTakesTheWholeSelection) {
  editor_state::EditorState state;
  auto& panel = state.project_panel;
  const auto clip = menu_test_asset(5, std::nullopt);
  panel.selected_keys = {5, 6, kFolderItemBit | 2};
  panel.active_key = 5;
  run_asset_menu_command(state, clip, ProjectMenuCommand::DeleteFromProject);
  ASSERT_EQ(state.intents.size(), 1u);
  const auto& del = std::get<api::session::mutation::DeleteEntries>(
      std::get<editor_state::editor_intent::ProjectMutation>(state.intents[0]).request.kind);
  EXPECT_EQ(del.items.size(), 2u);
  EXPECT_EQ(del.directories, (std::vector<std::uint64_t>{2}));

  run_asset_menu_command(state, clip, ProjectMenuCommand::Rename);
  EXPECT_EQ(panel.selected_keys, (std::set<std::uint64_t>{5}));
  EXPECT_EQ(panel.rename_target, 5u);
  EXPECT_EQ(panel.rename_text, "clip");
  EXPECT_TRUE(panel.rename_focus_pending);
  EXPECT_EQ(panel.scroll_to_item, 5u);

  run_asset_menu_command(state, clip, ProjectMenuCommand::Properties);
  EXPECT_EQ(panel.properties_target, 5u);
}

TEST(ProjectContextMenu, FolderItemsCreateRenameAndReplaceFootageAsks) {
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  state.document.directories.push_back(core::ProjectDirectory{.id = 4, .name = "Shots"});
  run_directory_menu_command(state, 4, ProjectMenuCommand::NewFolder);
  const auto& create = std::get<api::session::mutation::CreateDirectory>(
      std::get<editor_state::editor_intent::ProjectMutation>(state.intents.at(0)).request.kind);
  EXPECT_EQ(create.name, "New Folder");
  EXPECT_EQ(create.parent, 4u);

  run_directory_menu_command(state, 99, ProjectMenuCommand::RenameFolder);
  EXPECT_FALSE(state.project_panel.rename_target.has_value());
  run_directory_menu_command(state, 4, ProjectMenuCommand::RenameFolder);
  EXPECT_EQ(state.project_panel.rename_target, kFolderItemBit | 4);
  EXPECT_EQ(state.project_panel.rename_text, "Shots");

  state.intents.clear();
  run_asset_menu_command(state, menu_test_asset(8, "/a.png"), ProjectMenuCommand::ReplaceFootage);
  const auto& dialog = std::get<editor_state::editor_intent::NativeDialog>(state.intents.at(0));
  EXPECT_EQ(dialog.kind, editor_state::editor_intent::DialogRequestKind::ReplaceFootage);
  EXPECT_EQ(dialog.asset_id, 8u);
}

}  // namespace
}  // namespace quorble::ui::panels::project

#include "core/composition/composition.h"
#include "ui/panels/project/properties_dialog.h"

namespace quorble::ui::panels::project {
namespace {

TEST(ProjectProperties, RowsFollowTheAssetKind) {
  core::ProjectAsset video = menu_test_asset(3, "/m/a.mov");
  video.metadata = core::VideoMetadata{.frame_rate = 30000.0 / 1001.0, .codec = "h264"};
  const auto lang = editor_state::UiLanguage::English;
  auto rows = asset_property_rows(lang, video, "media.status.available");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].second, "Video");
  EXPECT_EQ(rows[1].second, "Available");
  EXPECT_EQ(rows[5].second, "/m/a.mov");
  EXPECT_EQ(rows[6].second, "29.97 fps");
  EXPECT_EQ(rows[7].second, "h264");
  video.metadata = core::VideoMetadata{.frame_rate = 25.0};
  EXPECT_EQ(asset_property_rows(lang, video, "media.status.missing")[6].second, "25.00 fps");

  core::ProjectAsset image = menu_test_asset(4, "/m/b.png");
  image.asset_type = core::AssetType::Image;
  image.metadata = core::ImageMetadata{};
  rows = asset_property_rows(lang, image, "media.status.missing");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].second, "Image");
  EXPECT_EQ(rows[1].second, "Missing");
  EXPECT_EQ(rows[5].first, "Path:");
}

TEST(ProjectProperties, ATargetNamingNoAssetIsCleared) {
  core::Composition composition;
  composition.asset_manager = core::ProjectAssetManager::create();
  core::ProjectAsset clip = menu_test_asset(5, "/m/a.mov");
  composition.asset_manager->insert(clip);
  editor_state::EditorState state;
  // A composition entry.
  state.project_panel.properties_target = composition_item_id(1);
  EXPECT_TRUE(state.modal_open());
  EXPECT_FALSE(properties_dialog_asset(state, composition).has_value());
  EXPECT_FALSE(state.project_panel.properties_target.has_value());
  EXPECT_FALSE(state.modal_open());
  state.project_panel.properties_target = 5;
  EXPECT_TRUE(properties_dialog_asset(state, composition).has_value());
  EXPECT_TRUE(state.project_panel.properties_target.has_value());
  // Removed while open.
  state.project_panel.properties_target = 6;
  EXPECT_FALSE(properties_dialog_asset(state, composition).has_value());
  EXPECT_FALSE(state.project_panel.properties_target.has_value());
}

}  // namespace
}  // namespace quorble::ui::panels::project
