// Key routing: SDL key events translated to binding terms, matched against
// the bindings of the focused panel, conflicts, the Space tap and the keys
// left to panels.

#include <gtest/gtest.h>

#include <SDL.h>

#include "api/hotkeys/hotkeys_config.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/system/hotkeys.h"

namespace quorble::ui::system::hotkeys {
namespace {

using api::actions::EditorAction;
using api::hotkeys::Hotkey;
using namespace std::chrono_literals;

KeyEvent sdl_key(SDL_Keycode sym, SDL_Scancode scan, bool down = true, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.repeat = repeat ? 1 : 0;
  return *key_event_from_sdl(e);
}

struct Fixture {
  core::Composition composition;
  editor_state::EditorState state;
  command::CommandHistory history;
  Fixture() {
    composition.id = 1;
    composition.config.frame_rate = 10;
    state.document.active_composition = 1;
    state.ui_language = editor_state::UiLanguage::English;
    state.hotkeys = api::hotkeys::default_hotkeys_config();
    state.playback_composition = 1;
  }
  bool key(const KeyEvent& e, bool text_input = false, Clock::time_point now = Clock::now()) {
    return handle_hotkeys(e, composition, state, history, text_input, now);
  }
};

TEST(Hotkeys, SdlKeysGetTheirW3cNames) {
  const KeyEvent a = sdl_key(SDLK_a, SDL_SCANCODE_A);
  EXPECT_EQ(a.kind, LogicalKind::Character);
  EXPECT_EQ(a.logical, "a");
  EXPECT_EQ(a.code, "KeyA");
  EXPECT_EQ(sdl_key(SDLK_RETURN, SDL_SCANCODE_RETURN).logical, "Enter");
  EXPECT_EQ(sdl_key(SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET).code, "BracketLeft");
  EXPECT_EQ(sdl_key(SDLK_0, SDL_SCANCODE_0).code, "Digit0");
  EXPECT_EQ(sdl_key(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN).kind, LogicalKind::Unidentified);
  EXPECT_TRUE(sdl_key(SDLK_a, SDL_SCANCODE_A, true, true).repeat);
}

TEST(Hotkeys, MatchingFollowsModifiersAliasesAndTheOptionLegacyRule) {
  struct Case {
    const char* binding;
    KeyEvent event;
    ModifierState modifiers;
    bool want;
  };
  const Case cases[] = {
      {"Cmd+S", {LogicalKind::Character, "s", "KeyS"}, {.cmd = true}, true},
      {"Cmd+S", {LogicalKind::Character, "s", "KeyS"}, {.cmd = true, .shift = true}, false},
      {"Cmd+S", {LogicalKind::Character, "s", "KeyS"}, {.ctrl = true}, false},
      {"Alt+A", {LogicalKind::Character, "\u00E5", "KeyA"}, {.alt = true}, true},
      {"[", {LogicalKind::Character, "\u201C", ""}, {}, true},
      {"[", {LogicalKind::Character, "\u300C", ""}, {}, true},
      {"Left", {LogicalKind::Named, "ArrowLeft", "ArrowLeft"}, {}, true},
      {"ArrowUp", {LogicalKind::Named, "up", ""}, {}, true},
      {"Phys+KeyA", {LogicalKind::Character, "q", "KeyA"}, {}, true},
      {"Phys+KeyA", {LogicalKind::Character, "a", ""}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binding);
    EXPECT_EQ(matches_hotkey(*Hotkey::from_str(c.binding), c.event, c.modifiers), c.want);
  }
}

TEST(Hotkeys, ReservedCmdKOpensTheEffectSearchWhateverTheUserBound) {
  Fixture f;
  f.state.hotkeys[EditorAction::Save] = {*Hotkey::from_str("Cmd+K")};
  f.state.selection.primary = f.composition.create_entity("A");
  f.state.keyboard_modifiers = KMOD_LCTRL;
  EXPECT_TRUE(f.key(sdl_key(SDLK_k, SDL_SCANCODE_K)));
  EXPECT_TRUE(f.state.quick_effect_palette_open);
}

TEST(Hotkeys, TwoActionsOnOneKeyToastOnceNamingBothInActionOrder) {
  Fixture f;
  f.state.hotkeys[EditorAction::Preferences] = {*Hotkey::from_str("Cmd+J")};
  f.state.hotkeys[EditorAction::ExportVideo] = {*Hotkey::from_str("Cmd+J")};
  f.state.keyboard_modifiers = KMOD_LCTRL;
  EXPECT_TRUE(f.key(sdl_key(SDLK_j, SDL_SCANCODE_J)));
  EXPECT_TRUE(f.key(sdl_key(SDLK_j, SDL_SCANCODE_J, true, true)));
  ASSERT_EQ(f.state.toasts.size(), 1u);
  EXPECT_NE(f.state.toasts[0].message.find("Export Video"), std::string::npos);
  EXPECT_LT(f.state.toasts[0].message.find("Export Video"), f.state.toasts[0].message.find("Preferences"));
  EXPECT_FALSE(f.state.show_preferences);
  EXPECT_FALSE(f.state.export_state.dialog_open);
}

TEST(Hotkeys, WithATextFieldCmdSStillSavesAndSpaceIsLeftToTyping) {
  Fixture f;
  f.state.hotkeys[EditorAction::Preferences] = {*Hotkey::from_str("Cmd+S")};
  f.state.hotkeys[EditorAction::Save] = {};
  f.state.keyboard_modifiers = KMOD_LCTRL;
  EXPECT_TRUE(f.key(sdl_key(SDLK_s, SDL_SCANCODE_S), true));
  EXPECT_TRUE(f.state.show_preferences);
  f.state.keyboard_modifiers = 0;
  EXPECT_FALSE(f.key(sdl_key(SDLK_SPACE, SDL_SCANCODE_SPACE), true));
  EXPECT_FALSE(f.state.frame.navigation.space_latch.has_value());
}

TEST(Hotkeys, ASpaceTapTogglesPlaybackOnceAndAHoldDoesNothing) {
  Fixture f;
  const auto t0 = Clock::now();
  EXPECT_TRUE(f.key(sdl_key(SDLK_SPACE, SDL_SCANCODE_SPACE), false, t0));
  EXPECT_TRUE(f.key(sdl_key(SDLK_SPACE, SDL_SCANCODE_SPACE, true, true), false, t0 + 50ms));
  EXPECT_FALSE(f.key(sdl_key(SDLK_SPACE, SDL_SCANCODE_SPACE, false), false, t0 + 200ms));
  ASSERT_EQ(f.state.playback_intents.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<api::session::intent::TogglePlaying>(f.state.playback_intents[0]));

  f.state.playback_intents.clear();
  f.key(sdl_key(SDLK_SPACE, SDL_SCANCODE_SPACE), false, t0 + 1s);
  f.key(sdl_key(SDLK_SPACE, SDL_SCANCODE_SPACE, false), false, t0 + 1s + 400ms);
  EXPECT_TRUE(f.state.playback_intents.empty());
}

TEST(Hotkeys, RepeatsRunOnlyRepeatableActions) {
  Fixture f;
  f.state.focused_panel = editor_state::Tab::Timeline;
  f.state.hotkeys[EditorAction::SeekForward] = {*Hotkey::from_str("Phys+Period")};
  EXPECT_TRUE(f.key(sdl_key(SDLK_PERIOD, SDL_SCANCODE_PERIOD)));
  f.state.current_time = 0.1;
  f.state.playback_intents.clear();
  EXPECT_TRUE(f.key(sdl_key(SDLK_PERIOD, SDL_SCANCODE_PERIOD, true, true)));
  EXPECT_EQ(f.state.playback_intents.size(), 1u);

  f.state.hotkeys[EditorAction::Preferences] = {*Hotkey::from_str("Cmd+J")};
  f.state.keyboard_modifiers = KMOD_LCTRL;
  EXPECT_TRUE(f.key(sdl_key(SDLK_j, SDL_SCANCODE_J, true, true)));
  EXPECT_FALSE(f.state.show_preferences);
}

TEST(Hotkeys, EnterInTheProjectPanelAndDeleteWhilePathEditingAreLeftToThem) {
  Fixture f;
  f.state.focused_panel = editor_state::Tab::ProjectPanel;
  f.state.hotkeys[EditorAction::OpenSelected] = {*Hotkey::from_str("Enter")};
  EXPECT_FALSE(f.key(sdl_key(SDLK_RETURN, SDL_SCANCODE_RETURN)));
  f.state.focused_panel = editor_state::Tab::Viewport;
  f.state.path_editing.editing = true;
  f.state.hotkeys[EditorAction::Delete] = {*Hotkey::from_str("Delete")};
  EXPECT_FALSE(f.key(sdl_key(SDLK_DELETE, SDL_SCANCODE_DELETE)));
}

}  // namespace
}  // namespace quorble::ui::system::hotkeys
