// The project panel's context menus, the confirmation of wide project
// changes and the thumbnail grid in the editor window: synthetic SDL input,
// checks on the editor state, the document and the frame's widgets.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app_harness.h"
#include "export/coordinator/coordinator.h"
#include "test_support.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/project/project_items.h"
#include "ui/toolkit/widgets.h"

namespace quorble::app {
namespace {

using testing::AppHarness;
using testing::app_harness_unavailable;
using testing::AppFrame;

#define SKIP_WITHOUT_DISPLAY() \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why

void menus_dump(const AppFrame& frame, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || frame.ui.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"), frame.ui.pixels.data(),
                                              frame.ui.width, frame.ui.height);
}

void menus_move(AppHarness& h, float x, float y) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = static_cast<int>(x);
  move.motion.y = static_cast<int>(y);
  h.push(move);
}

void menus_button(AppHarness& h, float x, float y, bool down, std::uint8_t button, std::uint8_t clicks = 1) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = static_cast<int>(x);
  e.button.y = static_cast<int>(y);
  h.push(e);
}

void menus_click(AppHarness& h, float x, float y, std::uint8_t button = SDL_BUTTON_LEFT) {
  menus_move(h, x, y);
  h.step();
  menus_button(h, x, y, true, button);
  h.step();
  menus_button(h, x, y, false, button);
  h.step();
}

void menus_key(AppHarness& h, SDL_Keycode key, SDL_Scancode scan) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.sym = key;
  down.key.keysym.scancode = scan;
  down.key.state = SDL_PRESSED;
  h.push(down);
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  h.push(up);
}

std::optional<ui::toolkit::WidgetRecord> menus_find(AppHarness& h, ui::toolkit::WidgetRole role,
                                                    std::string_view label) {
  std::optional<ui::toolkit::WidgetRecord> found;
  for (const auto& info : ui::toolkit::widget_infos(h.app().ui->toolkit())) {
    if (info.role == role && info.label == label) found = info;
  }
  return found;
}

float menus_cx(const ui::toolkit::WidgetRecord& r) { return (r.bounds.min_x + r.bounds.max_x) * 0.5f; }
float menus_cy(const ui::toolkit::WidgetRecord& r) { return (r.bounds.min_y + r.bounds.max_y) * 0.5f; }

void menus_mutate(AppHarness& h, api::session::ProjectMutationRequest request) {
  h.app().state.intents.emplace_back(editor_state::editor_intent::ProjectMutation{std::move(request), std::nullopt});
  h.step();
}

// A point inside the visible part of a row or card: the project tab of the
// default layout is narrow, and a row spans its whole scrolled width.
float menus_row_x(const ui::toolkit::WidgetRecord& r) { return r.bounds.min_x + 12.0f; }

// A row of the project list (or a grid card) by its name.
std::optional<ui::toolkit::WidgetRecord> menus_row(AppHarness& h, std::string_view name) {
  return menus_find(h, ui::toolkit::WidgetRole::SelectableLabel, name);
}

std::string menus_text(AppHarness& h, std::string_view key) { return ui::i18n::tf(h.app().state.ui_language, key, {}); }

TEST(ProjectMenusWindow, TheActiveCompositionCannotBeAddedToTheTimeline) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  auto& state = h.app().state;
  ASSERT_TRUE(state.document.active_composition.has_value());
  std::string active_name;
  for (const auto& c : state.document.compositions) {
    if (c.id == *state.document.active_composition) active_name = c.name;
  }
  state.project_panel.type_filter = {core::AssetType::Composition};
  EXPECT_TRUE(state.project_panel.list_view) << "the list is the panel's first view";
  h.step();
  const auto row = menus_row(h, active_name);
  ASSERT_TRUE(row.has_value()) << active_name;
  menus_click(h, menus_row_x(*row), menus_cy(*row), SDL_BUTTON_RIGHT);
  const AppFrame frame = h.step();
  menus_dump(frame, "project_menu_active_composition");
  const auto add = menus_find(h, ui::toolkit::WidgetRole::Button, menus_text(h, "project.add_to_timeline"));
  ASSERT_TRUE(add.has_value()) << "the composition's menu is open";
  EXPECT_FALSE(add->enabled);
  EXPECT_TRUE(menus_find(h, ui::toolkit::WidgetRole::Button, menus_text(h, "project.open_composition")).has_value());
  EXPECT_FALSE(menus_find(h, ui::toolkit::WidgetRole::Button, menus_text(h, "project.replace_footage")).has_value());
  // Clicking the disabled item adds nothing.
  menus_click(h, menus_cx(*add), menus_cy(*add));
  EXPECT_FALSE(state.project_panel.pending_timeline_add.has_value());
}

struct FolderFixture {
  std::uint64_t folder = 0;
};

// A folder holding a composition, selected by a right click on its row,
// whose Delete Folder item is chosen.
FolderFixture menus_ask_to_delete_folder(AppHarness& h) {
  FolderFixture f;
  auto& state = h.app().state;
  menus_mutate(h, api::session::mutation::CreateDirectory{"Shots", std::nullopt});
  for (const auto& d : state.document.directories) {
    if (d.name == "Shots") f.folder = d.id;
  }
  EXPECT_NE(f.folder, 0u);
  if (f.folder == 0) return f;
  api::session::mutation::CreateComposition inside;
  inside.name = "Inner";
  inside.directory = f.folder;
  menus_mutate(h, inside);
  h.step();
  const auto row = menus_row(h, "Shots");
  EXPECT_TRUE(row.has_value());
  if (!row) return f;
  menus_click(h, menus_row_x(*row), menus_cy(*row), SDL_BUTTON_RIGHT);
  h.step();
  const auto del = menus_find(h, ui::toolkit::WidgetRole::Button, menus_text(h, "project.delete_directory"));
  EXPECT_TRUE(del.has_value());
  if (!del) return f;
  menus_click(h, menus_cx(*del), menus_cy(*del));
  for (int i = 0; i < 3; ++i) h.step();
  return f;
}

bool menus_folder_exists(AppHarness& h, std::uint64_t id) {
  for (const auto& d : h.app().state.document.directories) {
    if (d.id == id) return true;
  }
  return false;
}

TEST(ProjectMenusWindow, DeletingAFolderWithItemsAsksFirstAndEnterConfirms) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  const FolderFixture f = menus_ask_to_delete_folder(h);
  auto& state = h.app().state;
  ASSERT_TRUE(state.pending_project_confirmation.has_value());
  EXPECT_EQ(state.pending_project_confirmation->confirmation.preview.message_key, "project.confirm_delete_directory");
  const AppFrame frame = h.step();
  menus_dump(frame, "project_confirm_delete_folder");
  EXPECT_TRUE(menus_find(h, ui::toolkit::WidgetRole::Button, menus_text(h, "common.delete")).has_value());
  EXPECT_TRUE(menus_folder_exists(h, f.folder)) << "nothing changes before the user confirms";
  menus_key(h, SDLK_RETURN, SDL_SCANCODE_RETURN);
  for (int i = 0; i < 3; ++i) h.step();
  EXPECT_FALSE(state.pending_project_confirmation.has_value());
  EXPECT_FALSE(menus_folder_exists(h, f.folder));
}

TEST(ProjectMenusWindow, EscapeOrAnOutsideClickCancelsAndDeleteWithEscapeConfirms) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  const FolderFixture f = menus_ask_to_delete_folder(h);
  auto& state = h.app().state;
  ASSERT_TRUE(state.pending_project_confirmation.has_value());
  menus_key(h, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  for (int i = 0; i < 3; ++i) h.step();
  EXPECT_FALSE(state.pending_project_confirmation.has_value());
  EXPECT_TRUE(menus_folder_exists(h, f.folder));

  // Ask again; a click far outside the dialog cancels.
  state.project_panel.selected_keys = {*ui::panels::project::folder_item_id(f.folder)};
  state.project_panel.active_key = *ui::panels::project::folder_item_id(f.folder);
  menus_mutate(h, api::session::mutation::DeleteDirectory{f.folder});
  h.step();
  ASSERT_TRUE(state.pending_project_confirmation.has_value());
  menus_click(h, 5.0f, 600.0f);
  h.step();
  EXPECT_FALSE(state.pending_project_confirmation.has_value());
  EXPECT_TRUE(menus_folder_exists(h, f.folder));

  // Once more; Delete clicked and Escape pressed in one frame confirms.
  menus_mutate(h, api::session::mutation::DeleteDirectory{f.folder});
  for (int i = 0; i < 3; ++i) h.step();
  const auto del = menus_find(h, ui::toolkit::WidgetRole::Button, menus_text(h, "common.delete"));
  ASSERT_TRUE(del.has_value());
  menus_move(h, menus_cx(*del), menus_cy(*del));
  h.step();
  menus_button(h, menus_cx(*del), menus_cy(*del), true, SDL_BUTTON_LEFT);
  h.step();
  menus_button(h, menus_cx(*del), menus_cy(*del), false, SDL_BUTTON_LEFT);
  menus_key(h, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  for (int i = 0; i < 3; ++i) h.step();
  EXPECT_FALSE(state.pending_project_confirmation.has_value());
  EXPECT_FALSE(menus_folder_exists(h, f.folder));
}

TEST(ProjectMenusWindow, AProjectChangedWhileAskingMakesTheConfirmationStale) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  const FolderFixture f = menus_ask_to_delete_folder(h);
  auto& state = h.app().state;
  ASSERT_TRUE(state.pending_project_confirmation.has_value());
  // A script changes the project behind the open dialog.
  ASSERT_TRUE(h.app().application.execute_project_mutation(
      api::session::mutation::CreateDirectory{"From a script", std::nullopt}));
  menus_key(h, SDLK_RETURN, SDL_SCANCODE_RETURN);
  for (int i = 0; i < 3; ++i) h.step();
  EXPECT_FALSE(state.pending_project_confirmation.has_value());
  EXPECT_TRUE(menus_folder_exists(h, f.folder)) << "a stale confirmation changes nothing";
  const std::string stale = menus_text(h, "project.confirmation_stale");
  bool reported = state.status_line && state.status_line->find("changed") != std::string::npos;
  for (const auto& toast : state.toasts) reported = reported || toast.message == stale;
  EXPECT_TRUE(reported);
}

TEST(ProjectMenusWindow, ADoubleClickOnAFolderCardEntersIt) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  auto& state = h.app().state;
  menus_mutate(h, api::session::mutation::CreateDirectory{"Cards", std::nullopt});
  std::uint64_t folder = 0;
  for (const auto& d : state.document.directories) {
    if (d.name == "Cards") folder = d.id;
  }
  ASSERT_NE(folder, 0u);
  state.project_panel.current_directory.reset();
  state.project_panel.list_view = false;
  state.project_panel.selected_keys.clear();
  state.project_panel.active_key.reset();
  h.step();
  AppFrame frame = h.step();
  menus_dump(frame, "project_grid");
  const auto card = menus_row(h, "Cards");
  ASSERT_TRUE(card.has_value());
  // The project tab of the default layout is narrow: a point near the
  // card's left edge is inside the visible part.
  const float x = card->bounds.min_x + 12.0f;
  const float y = menus_cy(*card);
  menus_move(h, x, y);
  h.step();
  menus_button(h, x, y, true, SDL_BUTTON_LEFT, 1);
  h.step();
  menus_button(h, x, y, false, SDL_BUTTON_LEFT, 1);
  h.step();
  menus_button(h, x, y, true, SDL_BUTTON_LEFT, 2);
  h.step();
  menus_button(h, x, y, false, SDL_BUTTON_LEFT, 2);
  h.step();
  frame = h.step();
  menus_dump(frame, "project_grid_entered");
  EXPECT_EQ(state.project_panel.current_directory, folder);
  EXPECT_TRUE(state.project_panel.selected_keys.empty());
  EXPECT_FALSE(state.project_panel.active_key.has_value());
}

}  // namespace
}  // namespace quorble::app
