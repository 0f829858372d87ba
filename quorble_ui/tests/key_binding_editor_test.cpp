// Recording key bindings through the SDL key translation, the checks and
// clash handling, saving every change at once, and the editor's list.

#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <sstream>

#include "api/hotkeys/hotkeys_config.h"
#include "test_support.h"
#include "ui/panels/hotkeys.h"

namespace quorble::ui::panels::hotkeys {
namespace {

using api::actions::EditorAction;
using api::hotkeys::Hotkey;
using system::hotkeys::KeyEvent;
using system::hotkeys::ModifierState;

KeyEvent press(SDL_Keycode sym, SDL_Scancode scan, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.repeat = repeat ? 1 : 0;
  return *system::hotkeys::key_event_from_sdl(e);
}

struct Recorder {
  test::ScratchFolder folder;
  api::storage::AppPaths paths;
  HotkeysConfig bindings = api::hotkeys::default_hotkeys_config();
  HotkeyEditorState editor;
  Recorder() {
    paths.config_dir = folder / "config";
    paths.data_dir = folder / "data";
    paths.cache_dir = folder / "cache";
    paths.backups_dir = folder / "backups";
    paths.logs_dir = folder / "logs";
    paths.temp_dir = folder / "temp";
    (void)paths.ensure_directories();
  }
  bool key(const KeyEvent& e, ModifierState m = {}) { return capture_window_key_input(e, m, bindings, editor, paths); }
  std::string file() const {
    std::ifstream in(paths.config_dir / "hotkeys.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  const std::vector<Hotkey>& of(EditorAction a) { return bindings[a]; }
};

TEST(KeyBindingRecording, KeysAreLeftAloneWhileNothingRecords) {
  Recorder r;
  EXPECT_FALSE(r.key(press(SDLK_a, SDL_SCANCODE_A)));
}

TEST(KeyBindingRecording, AltLetterRecordsThePhysicalKey) {
  Recorder r;
  r.bindings[EditorAction::ToggleSnapping].clear();
  r.editor.recording = EditorAction::ToggleSnapping;
  // The layout types "å"; the binding names the key position.
  EXPECT_TRUE(r.key(press(SDLK_a, SDL_SCANCODE_A), {.alt = true}));
  ASSERT_EQ(r.of(EditorAction::ToggleSnapping).size(), 1u);
  const Hotkey& h = r.of(EditorAction::ToggleSnapping)[0];
  EXPECT_EQ(h.key, "KeyA");
  EXPECT_TRUE(h.alt);
  EXPECT_TRUE(h.physical);
  EXPECT_FALSE(r.editor.recording);
}

TEST(KeyBindingRecording, LoneModifiersAndRepeatsKeepRecording) {
  Recorder r;
  r.editor.recording = EditorAction::ToggleSnapping;
  const auto before = r.bindings;
  EXPECT_TRUE(r.key(press(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT), {.shift = true}));
  EXPECT_TRUE(r.key(press(SDLK_LCTRL, SDL_SCANCODE_LCTRL), {.cmd = true}));
  EXPECT_TRUE(r.key(press(SDLK_q, SDL_SCANCODE_Q, true)));
  EXPECT_EQ(r.editor.recording, EditorAction::ToggleSnapping);
  EXPECT_EQ(r.bindings, before);
  EXPECT_TRUE(r.key(press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)));
  EXPECT_FALSE(r.editor.recording);
  EXPECT_EQ(r.bindings, before);
}

TEST(KeyBindingRecording, CtrlShiftLIsWrittenAsCmdShiftL) {
  Recorder r;
  r.bindings[EditorAction::ToggleSnapping].clear();
  r.editor.recording = EditorAction::ToggleSnapping;
  ASSERT_TRUE(r.key(press(SDLK_l, SDL_SCANCODE_L), {.cmd = true, .shift = true}));
  ASSERT_EQ(r.of(EditorAction::ToggleSnapping).size(), 1u);
  EXPECT_EQ(r.of(EditorAction::ToggleSnapping)[0], *Hotkey::from_str("Cmd+Shift+L"));
  EXPECT_EQ(api::hotkeys::load_hotkeys(r.paths)[EditorAction::ToggleSnapping],
            std::vector{*Hotkey::from_str("Cmd+Shift+L")});
  EXPECT_FALSE(r.editor.status_message);
}

TEST(KeyBindingRecording, ReservedAndTextInputKeysAreRefusedWithAMessage) {
  Recorder r;
  const auto before = r.bindings;
  r.editor.recording = EditorAction::ToggleSnapping;
  ASSERT_TRUE(r.key(press(SDLK_q, SDL_SCANCODE_Q), {.cmd = true}));
  EXPECT_EQ(r.editor.status_message, "hotkeys.os_reserved");
  EXPECT_FALSE(r.editor.recording);
  r.editor.recording = EditorAction::Save;  // Global: may not take typing keys
  ASSERT_TRUE(r.key(press(SDLK_x, SDL_SCANCODE_X)));
  EXPECT_EQ(r.editor.status_message, "hotkeys.text_input_reserved");
  EXPECT_EQ(r.bindings, before);
}

TEST(KeyBindingRecording, AClashWaitsForReassignOrKeep) {
  Recorder r;
  const Hotkey save = *Hotkey::from_str("Cmd+S");
  ASSERT_EQ(r.of(EditorAction::Save).front(), save);
  r.bindings[EditorAction::ToggleSnapping].clear();
  const auto before = r.bindings;
  r.editor.recording = EditorAction::ToggleSnapping;
  ASSERT_TRUE(r.key(press(SDLK_s, SDL_SCANCODE_S), {.cmd = true}));
  ASSERT_TRUE(r.editor.pending_conflict);
  EXPECT_EQ(r.editor.pending_conflict->existing_action, EditorAction::Save);
  EXPECT_EQ(r.bindings, before);
  EXPECT_TRUE(r.file().empty());  // nothing stored

  keep_pending(r.editor);
  EXPECT_FALSE(r.editor.pending_conflict);
  EXPECT_EQ(r.bindings, before);

  r.editor.recording = EditorAction::ToggleSnapping;
  ASSERT_TRUE(r.key(press(SDLK_s, SDL_SCANCODE_S), {.cmd = true}));
  reassign_pending(r.bindings, r.editor, r.paths);
  EXPECT_FALSE(r.editor.pending_conflict);
  EXPECT_TRUE(std::none_of(r.of(EditorAction::Save).begin(), r.of(EditorAction::Save).end(),
                           [&](const Hotkey& h) { return h == save; }));
  EXPECT_EQ(r.of(EditorAction::ToggleSnapping), std::vector{save});
  EXPECT_EQ(api::hotkeys::load_hotkeys(r.paths)[EditorAction::ToggleSnapping], std::vector{save});
}

TEST(KeyBindingRecording, ReservedBindingOfAnotherActionOffersOnlyKeep) {
  Recorder r;
  r.editor.recording = EditorAction::ToggleSnapping;
  ASSERT_TRUE(r.key(press(SDLK_k, SDL_SCANCODE_K), {.cmd = true}));
  ASSERT_TRUE(r.editor.pending_conflict);
  EXPECT_EQ(r.editor.pending_conflict->existing_action, EditorAction::ShowQuickEffectPalette);
  EXPECT_FALSE(reassign_offered(*r.editor.pending_conflict));
}

TEST(KeyBindingRecording, AnUnwritableSettingsFolderKeepsTheBindingLive) {
  Recorder r;
  // A file where the folder should be: no one can write below it.
  test::write_text(r.folder / "blocker", "x");
  r.paths.config_dir = r.folder / "blocker" / "config";
  r.bindings[EditorAction::ToggleSnapping].clear();
  r.editor.recording = EditorAction::ToggleSnapping;
  test::LogCapture log("quorble_ui::ui::panels::hotkeys");
  ASSERT_TRUE(r.key(press(SDLK_l, SDL_SCANCODE_L), {.cmd = true, .shift = true}));
  EXPECT_EQ(r.of(EditorAction::ToggleSnapping).size(), 1u);
  EXPECT_EQ(r.editor.status_message, "hotkeys.save_failed");
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_TRUE(log.records()[0].message.starts_with("failed to save keyboard shortcuts: "));
}

TEST(KeyBindingEditor, RestoreDefaultsAlsoDropsAddedBindings) {
  Recorder r;
  r.bindings[EditorAction::ToggleSnapping] = {*Hotkey::from_str("Cmd+Shift+L")};
  r.bindings[EditorAction::Save].clear();
  restore_defaults(r.bindings, r.editor, r.paths);
  EXPECT_EQ(r.bindings, api::hotkeys::default_hotkeys_config());
  EXPECT_EQ(api::hotkeys::load_hotkeys(r.paths), api::hotkeys::default_hotkeys_config());
}

TEST(KeyBindingEditor, RemovingTheMiddleBindingKeepsTheOthersInOrder) {
  Recorder r;
  const std::vector<Hotkey> three = {*Hotkey::from_str("F2"), *Hotkey::from_str("F3"), *Hotkey::from_str("F4")};
  r.bindings[EditorAction::ToggleSnapping] = three;
  remove_binding(r.bindings, r.editor, EditorAction::ToggleSnapping, 1, r.paths);
  EXPECT_EQ(r.of(EditorAction::ToggleSnapping), (std::vector{three[0], three[2]}));
  EXPECT_EQ(api::hotkeys::load_hotkeys(r.paths)[EditorAction::ToggleSnapping], (std::vector{three[0], three[2]}));
}

TEST(KeyBindingEditor, EmptySearchListsEveryActionInSevenGroups) {
  const auto groups = matching_action_groups(editor_state::UiLanguage::English, "");
  std::vector<std::size_t> sizes;
  for (const auto& g : groups) sizes.push_back(g.second.size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{18, 34, 32, 5, 10, 4, 4}));
  EXPECT_TRUE(matching_action_groups(editor_state::UiLanguage::English, "zzzzqqq").empty());
}

TEST(KeyBindingFile, MappingsTwiceIsMovedAsideAndTheDefaultsLoad) {
  Recorder r;
  test::write_text(r.paths.config_dir / "hotkeys.json",
                   R"({"schema_version":1,"value":{"mappings":{},"mappings":{}}})");
  EXPECT_EQ(api::hotkeys::load_hotkeys(r.paths), api::hotkeys::default_hotkeys_config());
  bool moved_aside = false;
  for (const auto& entry : std::filesystem::directory_iterator(r.paths.config_dir)) {
    moved_aside |= entry.path().filename().string().starts_with("hotkeys.corrupt-");
  }
  EXPECT_TRUE(moved_aside);
}

}  // namespace
}  // namespace quorble::ui::panels::hotkeys
