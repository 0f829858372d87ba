// The menu bar, the key routing and the key-binding editor in the editor
// window: synthetic pointer and key events, checks on the editor state,
// the toolkit's windows and the bindings file.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "api/hotkeys/hotkeys_config.h"
#include "app_harness.h"
#include "export/coordinator/coordinator.h"
#include "test_support.h"
#include "ui/panels/hotkeys.h"
#include "ui/system/menu_bar.h"

namespace quorble::app {
namespace {

using api::actions::EditorAction;
using api::hotkeys::Hotkey;
using testing::AppHarness;
using testing::app_harness_unavailable;

#define SKIP_WITHOUT_DISPLAY() \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why

void menu_dump(const render::RgbaImage& image, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || image.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"), image.pixels.data(),
                                              image.width, image.height);
}

void key_down(AppHarness& h, SDL_Keycode sym, SDL_Scancode scan, Uint16 mod, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.keysym.mod = mod;
  h.push(e);
}
void key_up(AppHarness& h, SDL_Keycode sym, SDL_Scancode scan) {
  SDL_Event e{};
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  h.push(e);
}
void chord(AppHarness& h, SDL_Keycode sym, SDL_Scancode scan, Uint16 mod) {
  key_down(h, sym, scan, mod);
  h.step();
  key_up(h, sym, scan);
  h.step();
}

void pointer(AppHarness& h, int x, int y, bool down) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = x;
  move.motion.y = y;
  h.push(move);
  SDL_Event button{};
  button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  button.button.button = SDL_BUTTON_LEFT;
  button.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  button.button.clicks = 1;
  button.button.x = x;
  button.button.y = y;
  h.push(button);
}
void click(AppHarness& h, int x, int y) {
  pointer(h, x, y, true);
  h.step();
  pointer(h, x, y, false);
  h.step();
}

// The pull-down the toolkit opened for the bar's first menu.
const ImGuiWindow* open_pull_down(AppHarness& h) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(h.app().ui->context());
  const ImGuiWindow* window = ImGui::FindWindowByName("##Menu_00");
  ImGui::SetCurrentContext(previous);
  return window && window->Active ? window : nullptr;
}

TEST(MenuWindow, ClickingFileOpensItsPullDownAndAnItemRunsAndClosesIt) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.app().state.show_welcome = false;
  h.app().state.ui_language = editor_state::UiLanguage::English;
  h.step();
  menu_dump(h.step().ui, "menu_bar_closed");
  click(h, 16, 10);
  const auto frame = h.step();
  menu_dump(frame.ui, "menu_file_open");
  const ImGuiWindow* pull_down = open_pull_down(h);
  ASSERT_NE(pull_down, nullptr);
  // Keyboard Shortcuts is the last item: at the pull-down's bottom.
  const int x = static_cast<int>(pull_down->Pos.x + 40.0f);
  const int y = static_cast<int>(pull_down->Pos.y + pull_down->Size.y - 7.0f);
  click(h, x, y);
  h.step();
  EXPECT_TRUE(h.app().state.show_keyboard_shortcuts);
  EXPECT_FALSE(h.app().state.show_preferences);
  EXPECT_EQ(open_pull_down(h), nullptr);
  menu_dump(h.step().ui, "hotkeys_editor");
}

TEST(MenuWindow, ViewMenuOpensThePanelsSubmenuOnHover) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.app().state.show_welcome = false;
  h.app().state.ui_language = editor_state::UiLanguage::English;
  h.step();
  // View is the last title; find it by opening titles from the right end
  // of the titles' row until a pull-down with the View menu's items shows.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  click(h, 128, 10);
  h.step();
  ImGui::SetCurrentContext(h.app().ui->context());
  const ImGuiWindow* view = ImGui::FindWindowByName("##Menu_00");
  ImGui::SetCurrentContext(previous);
  ASSERT_TRUE(view && view->Active);
  menu_dump(h.step().ui, "menu_view_open");
  // Panels is the fifth entry after three separators; hover down the
  // pull-down until a nested pull-down opens.
  bool nested = false;
  for (float y = view->Pos.y + 8.0f; y < view->Pos.y + view->Size.y && !nested; y += 4.0f) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = static_cast<int>(view->Pos.x + 30.0f);
    move.motion.y = static_cast<int>(y);
    h.push(move);
    h.step();
    h.step();
    ImGui::SetCurrentContext(h.app().ui->context());
    const ImGuiWindow* sub = ImGui::FindWindowByName("##Menu_01");
    nested = sub && sub->Active && sub->Size.y > 100.0f;
    ImGui::SetCurrentContext(previous);
  }
  EXPECT_TRUE(nested);
  menu_dump(h.step().ui, "menu_view_panels");
}

TEST(MenuWindow, ExportItemsAreDisabledWhileAnExportRuns) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.app().state.show_welcome = false;
  h.app().state.ui_language = editor_state::UiLanguage::English;
  h.step();
  h.app().state.frame.export_running = true;
  click(h, 16, 10);
  menu_dump(h.step().ui, "menu_file_export_running");
  ASSERT_NE(open_pull_down(h), nullptr);
  using ui::system::menu_bar::ItemCommand;
  for (const auto& item : ui::system::menu_bar::menu_items(ui::system::menu_bar::MenuId::File, h.app().state, nullptr)) {
    if (item.command == ItemCommand::ExportFrame || item.action == EditorAction::ExportVideo) {
      EXPECT_FALSE(item.enabled) << item.label;
    }
  }
}

TEST(MenuWindow, CtrlKReboundToAnotherActionStillOpensTheEffectSearch) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.app().state.show_welcome = false;
  h.app().state.hotkeys[EditorAction::ToggleSnapping] = {*Hotkey::from_str("Cmd+K")};
  // The effect search needs layers to add to.
  h.app().state.selection.layers = h.app().application.composition().scene_graph.layer_order;
  const bool snapping = h.app().state.viewport.snapping_enabled;
  h.step();
  chord(h, SDLK_k, SDL_SCANCODE_K, KMOD_LCTRL);
  h.step();
  EXPECT_TRUE(h.app().state.quick_effect_palette_open);
  EXPECT_EQ(h.app().state.viewport.snapping_enabled, snapping);
}

TEST(MenuWindow, SpaceTapTogglesPlaybackOnceAndALongHoldDoesNothing) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.app().state.show_welcome = false;
  h.app().state.focused_panel = editor_state::Tab::Viewport;
  h.step();
  h.step();
  const bool playing = h.app().state.is_playing;
  // Press, a repeat and the release reach the window in one pass: a tap
  // however slow the frames of this machine are.
  key_down(h, SDLK_SPACE, SDL_SCANCODE_SPACE, 0);
  key_down(h, SDLK_SPACE, SDL_SCANCODE_SPACE, 0, true);
  key_up(h, SDLK_SPACE, SDL_SCANCODE_SPACE);
  h.step();
  h.step();
  EXPECT_NE(h.app().state.is_playing, playing);

  const bool now_playing = h.app().state.is_playing;
  key_down(h, SDLK_SPACE, SDL_SCANCODE_SPACE, 0);
  h.step();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  key_up(h, SDLK_SPACE, SDL_SCANCODE_SPACE);
  h.step();
  h.step();
  EXPECT_EQ(h.app().state.is_playing, now_playing);
}

TEST(MenuWindow, RecordingCtrlShiftLInTheEditorWritesCmdShiftL) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  auto& state = h.app().state;
  state.show_welcome = false;
  state.ui_language = editor_state::UiLanguage::English;
  state.show_keyboard_shortcuts = true;
  state.hotkeys[EditorAction::ToggleSnapping].clear();
  state.hotkey_editor.recording = EditorAction::ToggleSnapping;
  h.step();
  menu_dump(h.step().ui, "hotkeys_editor_recording");
  chord(h, SDLK_l, SDL_SCANCODE_L, KMOD_LCTRL | KMOD_LSHIFT);
  EXPECT_FALSE(state.hotkey_editor.recording);
  const Hotkey expected = *Hotkey::from_str("Cmd+Shift+L");
  EXPECT_EQ(state.hotkeys[EditorAction::ToggleSnapping], std::vector{expected});
  EXPECT_EQ(api::hotkeys::load_hotkeys()[EditorAction::ToggleSnapping], std::vector{expected});
  EXPECT_TRUE(state.show_keyboard_shortcuts);  // the key never reached the window

  // Restore Defaults drops the added binding again.
  ui::panels::hotkeys::restore_defaults(state.hotkeys, state.hotkey_editor);
  EXPECT_EQ(api::hotkeys::load_hotkeys(), api::hotkeys::default_hotkeys_config());
}

}  // namespace
}  // namespace quorble::app
