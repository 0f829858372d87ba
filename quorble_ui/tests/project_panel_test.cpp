#include <gtest/gtest.h>

#include "editor_state/editor_state.h"
#include "ui/panels/project/project_panel.h"

namespace quorble::ui::panels::project {
namespace {

TEST(ProjectPanel, NewCompositionProposesTheNextNameAndKeepsTheSettings) {
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  state.document.compositions.resize(2);
  auto& panel = state.project_panel;
  panel.new_composition_width = 640;
  panel.new_composition_fps = 24;
  panel.new_composition_duration = 5.0;
  open_new_composition_dialog(state);
  EXPECT_TRUE(panel.new_composition_dialog_open);
  EXPECT_EQ(panel.new_composition_name, "Comp 3");
  panel.new_composition_name = "edited";
  panel.new_composition_dialog_open = false;
  open_new_composition_dialog(state);
  EXPECT_EQ(panel.new_composition_name, "Comp 3");
  EXPECT_EQ(panel.new_composition_width, 640u);
  EXPECT_EQ(panel.new_composition_fps, 24u);
  EXPECT_EQ(panel.new_composition_duration, 5.0);
}

TEST(ProjectPanel, CreateTrimsTheNameAndRefusesABlankOne) {
  struct Case {
    const char* name;
    std::optional<std::string> created;
  };
  const Case cases[] = {{"   ", std::nullopt}, {"", std::nullopt}, {"\u3000\t", std::nullopt},
                        {"  A  ", "A"}, {"Main", "Main"}};
  for (const auto& c : cases) {
    editor_state::ProjectPanelState panel;
    panel.new_composition_name = c.name;
    panel.current_directory = 7;
    const auto request = new_composition_request(panel);
    ASSERT_EQ(request.has_value(), c.created.has_value()) << c.name;
    if (request) {
      EXPECT_EQ(request->name, *c.created);
      EXPECT_EQ(request->directory, 7u);
      EXPECT_EQ(request->settings.width, panel.new_composition_width);
    }
  }
}

TEST(ProjectPanel, NewFolderGoesIntoAPrimaryFolderElseTheCurrentOne) {
  editor_state::ProjectPanelState panel;
  EXPECT_FALSE(new_folder_parent(panel).has_value());
  panel.current_directory = 3;
  EXPECT_EQ(new_folder_parent(panel), 3u);
  panel.active_key = kCompositionItemBit | 9;
  EXPECT_EQ(new_folder_parent(panel), 3u);
  panel.active_key = 9;
  EXPECT_EQ(new_folder_parent(panel), 3u);
  panel.active_key = kFolderItemBit | 9;
  EXPECT_EQ(new_folder_parent(panel), 9u);
}

TEST(ProjectPanel, TypeChipsToggleAndDeleteDecodesIds) {
  editor_state::ProjectPanelState panel;
  toggle_project_type_filter(panel, core::AssetType::Audio);
  toggle_project_type_filter(panel, core::AssetType::Video);
  EXPECT_EQ(panel.type_filter, (std::vector<core::AssetType>{core::AssetType::Audio, core::AssetType::Video}));
  toggle_project_type_filter(panel, core::AssetType::Audio);
  EXPECT_EQ(panel.type_filter, (std::vector<core::AssetType>{core::AssetType::Video}));

  editor_state::EditorState state;
  EXPECT_FALSE(queue_project_delete(state, {}));
  EXPECT_TRUE(state.repaint_requested);
  ASSERT_TRUE(queue_project_delete(state, {4, kFolderItemBit | 2, kCompositionItemBit | 1}));
  const auto& mutation = std::get<editor_state::editor_intent::ProjectMutation>(state.intents.at(0));
  const auto& del = std::get<api::session::mutation::DeleteEntries>(mutation.request.kind);
  EXPECT_EQ(del.directories, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(del.items, (std::vector<core::ProjectItemRef>{core::ProjectItemRef::asset(4),
                                                          core::ProjectItemRef::composition(1)}));
  // A lone folder is deleted as a folder.
  state.intents.clear();
  ASSERT_TRUE(queue_project_delete(state, {kFolderItemBit | 7}));
  const auto& lone = std::get<editor_state::editor_intent::ProjectMutation>(state.intents.at(0));
  EXPECT_EQ(std::get<api::session::mutation::DeleteDirectory>(lone.request.kind).directory_id, 7u);
}

}  // namespace
}  // namespace quorble::ui::panels::project
