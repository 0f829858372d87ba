// The menus as their item lists: titles, action items with shortcuts and
// enabled states, the history names of Undo and Redo, Open Recent, the
// export rule, Help and the Panels list; then a drawn pull-down.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "api/hotkeys/hotkeys_config.h"
#include "command/actions/property.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "core/video/proxy/proxy_config.h"
#include "editor_state/editor_state.h"
#include "kit_harness.h"
#include "ui/i18n/catalogue.h"
#include "ui/system/menu_bar.h"
#include "ui/system/shortcut_display.h"

namespace quorble::ui::system::menu_bar {
namespace {

using api::actions::EditorAction;
using editor_state::Tab;
using editor_state::UiLanguage;

struct MenuFixture {
  core::Composition composition;
  editor_state::EditorState state;
  command::CommandHistory history;
  MenuFixture() {
    composition.id = 2;
    composition.config.frame_rate = 30;
    state.ui_language = UiLanguage::English;
    state.hotkeys = api::hotkeys::default_hotkeys_config();
    state.focused_panel = Tab::Timeline;
  }
  std::vector<MenuItem> items(MenuId menu) const { return menu_items(menu, state, &history); }
};

const MenuItem* find_action(const std::vector<MenuItem>& items, EditorAction action) {
  for (const MenuItem& item : items) {
    if (item.action == action) return &item;
  }
  return nullptr;
}

TEST(MenuBar, TitlesStandInBarOrderInBothLanguages) {
  std::vector<std::string_view> english;
  for (MenuId m : kBarMenus) english.push_back(*i18n::catalogue_table(UiLanguage::English).get(menu_title_key(m)));
  EXPECT_EQ(english, (std::vector<std::string_view>{"File", "Edit", "Help", "Composition", "View"}));
  for (MenuId m : kBarMenus) EXPECT_TRUE(i18n::catalogue_table(UiLanguage::Japanese).get(menu_title_key(m)));
}

TEST(MenuBar, ShortcutsShowThisPlatformsModifierNames) {
  const struct {
    const char* binding;
    const char* shown;
  } cases[] = {
      {"Cmd+S", "Ctrl S"},
      {"Cmd+Shift+P", "Ctrl Shift P"},
      {"Alt+A", "Alt A"},
      {"Ctrl+Tab", "Super Tab"},
      {"Cmd+Ctrl+Alt+Shift+K", "Ctrl Super Alt Shift K"},
      {"Space", "Space"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortcut_display_text(*api::hotkeys::Hotkey::from_str(c.binding)), c.shown) << c.binding;
  }
  MenuFixture f;
  EXPECT_EQ(find_action(f.items(MenuId::File), EditorAction::Save)->shortcut, "Ctrl S");
}

TEST(MenuBar, EmptyHistoryShowsUndoDisabledWithItsShortcut) {
  MenuFixture f;
  const auto items = f.items(MenuId::Edit);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, "Undo");
  EXPECT_FALSE(items[0].enabled);
  EXPECT_EQ(items[0].shortcut, "Ctrl Z");
  EXPECT_EQ(items[1].label, "Redo");
  EXPECT_FALSE(items[1].enabled);
}

TEST(MenuBar, UndoAndRedoNameTheEditTheyWouldTakeBack) {
  MenuFixture f;
  const core::EntityId layer = f.composition.create_entity("A");
  ASSERT_TRUE(f.history.execute(std::make_unique<command::SetPropertyCommand>(layer, "opacity", core::float_value(0.5f)),
                                f.composition));
  EXPECT_EQ(f.items(MenuId::Edit)[0].label, "Undo: SetProperty");
  EXPECT_TRUE(f.items(MenuId::Edit)[0].enabled);
  ASSERT_TRUE(f.history.undo(f.composition));
  EXPECT_EQ(f.items(MenuId::Edit)[1].label, "Redo: SetProperty");
  EXPECT_TRUE(f.items(MenuId::Edit)[1].enabled);

  f.history.begin_batch("Nudge", f.composition);
  ASSERT_TRUE(f.history.execute(std::make_unique<command::SetPropertyCommand>(layer, "opacity", core::float_value(0.2f)),
                                f.composition));
  ASSERT_TRUE(f.history.execute(std::make_unique<command::SetPropertyCommand>(layer, "scale_x", core::float_value(2.0f)),
                                f.composition));
  f.history.end_batch("Nudge");
  EXPECT_EQ(f.items(MenuId::Edit)[0].label, "Undo: CommandGroup");
}

TEST(MenuBar, ProjectPanelUndoNamesTheProjectLevelEntry) {
  MenuFixture f;
  const core::EntityId layer = f.composition.create_entity("A");
  ASSERT_TRUE(f.history.execute(std::make_unique<command::SetPropertyCommand>(layer, "opacity", core::float_value(0.5f)),
                                f.composition));
  f.state.focused_panel = Tab::ProjectPanel;
  f.state.document.undo_label = "project.history.create_directory";
  f.state.document.redo_label = "custom_entry";
  const auto items = f.items(MenuId::Edit);
  EXPECT_EQ(items[0].label, "Undo: Create Folder");
  EXPECT_EQ(items[1].label, "Redo: custom_entry");
  f.state.document.undo_label.reset();
  EXPECT_FALSE(f.items(MenuId::Edit)[0].enabled);
}

TEST(MenuBar, ActionItemsFollowTheirRequirementAndFirstBinding) {
  MenuFixture f;
  auto composition_menu = f.items(MenuId::Composition);
  ASSERT_EQ(composition_menu.size(), 3u);
  EXPECT_TRUE(composition_menu[0].enabled);                         // New Composition
  EXPECT_FALSE(find_action(composition_menu, EditorAction::PrecomposeSelected)->enabled);
  f.state.selection.primary = core::EntityId{};
  EXPECT_TRUE(find_action(f.items(MenuId::Composition), EditorAction::PrecomposeSelected)->enabled);

  // Only the first of two bindings shows; none shows nothing.
  f.state.hotkeys[EditorAction::Preferences] = {*api::hotkeys::Hotkey::from_str("Cmd+Comma"),
                                                *api::hotkeys::Hotkey::from_str("F2")};
  f.state.hotkeys[EditorAction::KeyboardShortcuts].clear();
  const auto file = f.items(MenuId::File);
  EXPECT_EQ(find_action(file, EditorAction::Preferences)->shortcut, "Ctrl Comma");
  EXPECT_EQ(find_action(file, EditorAction::KeyboardShortcuts)->shortcut, "");
}

TEST(MenuBar, EmptyRecentListShowsTheDisabledPlaceholderAndClearMenu) {
  MenuFixture f;
  const auto items = f.items(MenuId::OpenRecent);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].label, "No recent projects");
  EXPECT_FALSE(items[0].enabled);
  EXPECT_EQ(items[1].kind, ItemKind::Separator);
  EXPECT_EQ(items[2].label, "Clear Menu");
  EXPECT_FALSE(items[2].enabled);
}

TEST(MenuBar, RecentEntriesShowTheLastComponentWithThePathAsTooltip) {
  MenuFixture f;
  f.state.recent_projects = {"/a/b/Show.quorble"};
  const auto items = f.items(MenuId::OpenRecent);
  EXPECT_EQ(items[0].label, "Show.quorble");
  EXPECT_EQ(items[0].tooltip, "/a/b/Show.quorble");
  EXPECT_TRUE(items[2].enabled);
  activate_item(items[0], f.composition, f.state, f.history);
  ASSERT_EQ(f.state.intents.size(), 1u);
  const auto* open = std::get_if<editor_state::editor_intent::ProjectFile>(&f.state.intents[0]);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(std::get<editor_state::project_file::Open>(open->action).path, "/a/b/Show.quorble");
}

TEST(MenuBar, RecentPathLabels) {
  const struct {
    std::string path;
    std::string label;
  } cases[] = {
      {"/a/b/Show.quorble", "Show.quorble"},
      {"/a/b/", "b"},
      {"/", "/"},
      {"relative.quorble", "relative.quorble"},
      {"/a/..", "/a/.."},
      {"/a/b\xff.quorble", "/a/b\xEF\xBF\xBD.quorble"},
  };
  for (const auto& c : cases) EXPECT_EQ(recent_path_label(c.path), c.label) << c.path;
}

TEST(MenuBar, FrameExportNames) {
  EXPECT_EQ(frame_export_file_name(1.5, 30), "frame_00045.png");
  EXPECT_EQ(frame_export_file_name(1.5, 0), "frame_00002.png");
  EXPECT_EQ(frame_export_file_name(-1.0, 30), "frame_00000.png");
  EXPECT_EQ(frame_export_file_name(std::nan(""), 30), "frame_00000.png");
  EXPECT_EQ(frame_export_file_name(123456.0, 1), "frame_123456.png");
}

TEST(MenuBar, BothExportItemsAreDisabledWhileAnExportRunsOrWaits) {
  MenuFixture f;
  const auto export_items = [&] {
    const auto items = f.items(MenuId::File);
    const MenuItem* frame = nullptr;
    for (const MenuItem& i : items) {
      if (i.command == ItemCommand::ExportFrame) frame = &i;
    }
    return std::pair{frame->enabled, find_action(items, EditorAction::ExportVideo)->enabled};
  };
  EXPECT_EQ(export_items(), std::pair(false, false));  // no composition
  f.state.document.active_composition = 2;
  EXPECT_EQ(export_items(), std::pair(true, true));
  f.state.frame.export_running = true;
  EXPECT_EQ(export_items(), std::pair(false, false));
  f.state.frame.export_running = false;
  f.state.pending_frame_export = "/tmp/x.png";
  EXPECT_EQ(export_items(), std::pair(false, false));
  f.state.pending_frame_export.reset();

  f.state.current_time = 1.5;
  for (const MenuItem& i : f.items(MenuId::File)) {
    if (i.command == ItemCommand::ExportFrame) activate_item(i, f.composition, f.state, f.history);
  }
  ASSERT_EQ(f.state.intents.size(), 1u);
  const auto& request = std::get<editor_state::editor_intent::NativeDialog>(f.state.intents[0]);
  EXPECT_EQ(request.kind, editor_state::editor_intent::DialogRequestKind::ExportFrame);
  EXPECT_EQ(request.composition_id, 2u);
  EXPECT_EQ(request.suggested_name, "frame_00045.png");
}

TEST(MenuBar, HelpMenuKeepsCheckForUpdatesDisabledWithoutAnUpdater) {
  MenuFixture f;
  const auto items = f.items(MenuId::Help);
  ASSERT_EQ(items.size(), 9u);
  int separators = 0;
  for (const MenuItem& i : items) separators += i.kind == ItemKind::Separator;
  EXPECT_EQ(separators, 4);
  EXPECT_EQ(items[2].label, "Check for Updates");
  EXPECT_FALSE(items[2].enabled);
  EXPECT_EQ(items[2].tooltip, "In-app updates are unavailable in this development build");
  EXPECT_EQ(items[8].label, "About Quorble");
  EXPECT_EQ(items[8].icon, 0u);
  EXPECT_EQ(items[4].shortcut, find_action(items, EditorAction::ExportDiagnostics)->shortcut);

  activate_item(items[2], f.composition, f.state, f.history);
  EXPECT_TRUE(f.state.intents.empty());
  f.state.show_welcome = true;
  activate_item(items[0], f.composition, f.state, f.history);
  EXPECT_TRUE(f.state.show_welcome);
  activate_item(items[8], f.composition, f.state, f.history);
  EXPECT_TRUE(f.state.show_about);
}

TEST(MenuBar, PanelsListElevenPanelsHighlightingTheDockedOnes) {
  MenuFixture f;
  f.state.dock_state = editor_state::DockState::with_main_tabs({Tab::Viewport, Tab::Hierarchy, Tab::UiLab});
  auto items = f.items(MenuId::Panels);
  ASSERT_EQ(items.size(), 11u);
  const MenuItem* timeline = find_action(items, EditorAction::ShowTimelinePanel);
  EXPECT_FALSE(timeline->selected);
  EXPECT_TRUE(find_action(items, EditorAction::ShowViewportPanel)->selected);
  activate_item(*timeline, f.composition, f.state, f.history);
  EXPECT_TRUE(find_action(f.items(MenuId::Panels), EditorAction::ShowTimelinePanel)->selected);
  for (const MenuItem& i : items) EXPECT_NE(i.label, "Debug");
}

TEST(MenuBar, ViewMenuQueuesWorkspaceDialogs) {
  MenuFixture f;
  for (const MenuItem& i : f.items(MenuId::View)) {
    if (i.command == ItemCommand::SaveLayout || i.command == ItemCommand::LoadLayout) {
      activate_item(i, f.composition, f.state, f.history);
    }
  }
  ASSERT_EQ(f.state.intents.size(), 2u);
  EXPECT_EQ(std::get<editor_state::editor_intent::NativeDialog>(f.state.intents[0]).kind,
            editor_state::editor_intent::DialogRequestKind::SaveLayout);
  EXPECT_EQ(std::get<editor_state::editor_intent::NativeDialog>(f.state.intents[1]).kind,
            editor_state::editor_intent::DialogRequestKind::LoadLayout);
}

TEST(MenuBar, ProxyChangeWithoutVideoAssetsStoresAndRepaintsWithoutAToast) {
  MenuFixture f;
  const core::ProxyConfig before = core::get_proxy_config();
  EXPECT_EQ(apply_proxy_change(!before.enabled, 2, nullptr, f.state), 0u);
  EXPECT_EQ(core::get_proxy_config().enabled, !before.enabled);
  EXPECT_EQ(static_cast<int>(core::get_proxy_config().resolution), 2);
  EXPECT_TRUE(f.state.repaint_requested);
  EXPECT_TRUE(f.state.toasts.empty());
  core::set_proxy_config(before.enabled, before.resolution);
}

TEST(MenuBar, ClickingAnItemOfAnOpenPullDownRunsItAndClosesTheMenu) {
  MenuFixture f;
  testing::KitHarness h{800.0f, 600.0f};
  const auto bar = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 30));
    ImGui::Begin("bar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_MenuBar);
    draw_menu_bar(h.ui(), UiLanguage::English, f.state, f.composition, f.history);
    ImGui::End();
  };
  const auto frame = [&] { h.step(bar); };
  frame();
  // "File" is the first title at the left of the bar.
  h.click(14.0f, 8.0f, bar);
  frame();
  const ImGuiWindow* pull_down = ImGui::FindWindowByName("##Menu_00");
  ASSERT_NE(pull_down, nullptr);
  ASSERT_TRUE(pull_down->Active);
  // Keyboard Shortcuts is the File menu's last item, at its bottom.
  const float x = pull_down->Pos.x + 30.0f;
  const float y = pull_down->Pos.y + pull_down->Size.y - ImGui::GetStyle().WindowPadding.y - 4.0f;
  h.click(x, y, bar);
  frame();
  EXPECT_TRUE(f.state.show_keyboard_shortcuts);
  EXPECT_FALSE(ImGui::FindWindowByName("##Menu_00")->Active);
}

}  // namespace
}  // namespace quorble::ui::system::menu_bar
