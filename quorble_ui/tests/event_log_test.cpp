#include "ui/toolkit/event_log.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>

namespace quorble::ui::toolkit {
namespace {

SDL_Event key_event(bool down, SDL_Keycode sym, SDL_Scancode scan, uint16_t mod, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event button_event(bool down, uint8_t button, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

struct ContextDeleter {
  void operator()(ImGuiContext* c) const { ImGui::DestroyContext(c); }
};

TEST(EventLogModifiers, SdlModifiersMapOnceToTheEditorsNames) {
  struct Case {
    uint16_t sdl;
    Modifiers expected;
  };
  const Case cases[] = {
      {KMOD_LCTRL, {.command = true}},
      {KMOD_RCTRL, {.command = true}},
      {KMOD_LALT, {.option = true}},
      {KMOD_LGUI, {.control = true}},
      {KMOD_RSHIFT, {.shift = true}},
      {KMOD_LCTRL | KMOD_LSHIFT | KMOD_NUM, {.shift = true, .command = true}},
      {KMOD_NUM | KMOD_CAPS, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modifiers_from_sdl(c.sdl), c.expected) << "SDL modifiers " << c.sdl;
  }
}

TEST(EventLog, CtrlClickArrivesAsCommandClickAndHeldKeyKeepsItsRepeatFlag) {
  EventLog log;
  ASSERT_TRUE(log.record(key_event(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL)));
  ASSERT_TRUE(log.record(button_event(true, SDL_BUTTON_LEFT, 10, 20)));
  ASSERT_TRUE(log.record(key_event(true, SDLK_k, SDL_SCANCODE_K, KMOD_LCTRL, /*repeat=*/true)));

  const auto events = log.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].kind, InputKind::PointerButton);
  EXPECT_TRUE(events[1].down);
  EXPECT_TRUE(events[1].modifiers.command);
  EXPECT_FALSE(events[1].modifiers.control);
  EXPECT_EQ(events[2].kind, InputKind::Key);
  EXPECT_EQ(events[2].key_code, SDLK_k);
  EXPECT_EQ(events[2].scan_code, SDL_SCANCODE_K);
  EXPECT_TRUE(events[2].repeat);
  EXPECT_TRUE(events[2].modifiers.command);
}

TEST(EventLog, FileDropsAndWindowManagerEventsAreNotTaken) {
  EventLog log;
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  EXPECT_FALSE(log.record(drop));
  SDL_Event moved{};
  moved.type = SDL_WINDOWEVENT;
  moved.window.event = SDL_WINDOWEVENT_MOVED;
  EXPECT_FALSE(log.record(moved));
  EXPECT_TRUE(log.events().empty());
}

// The toolkit's input is a state per frame: a press and release inside one
// frame would vanish, so the release waits for the next frame.
TEST(EventLog, SecondTransitionOfAButtonOrKeyWaitsForTheNextFrame) {
  std::unique_ptr<ImGuiContext, ContextDeleter> context(ImGui::CreateContext());
  ImGuiIO& io = ImGui::GetIO();

  struct Case {
    const char* name;
    SDL_Event first;
    SDL_Event second;
    bool (*is_down)(const ImGuiIO&);
  };
  const Case cases[] = {
      {"button", button_event(true, SDL_BUTTON_LEFT, 5, 5), button_event(false, SDL_BUTTON_LEFT, 5, 5),
       [](const ImGuiIO& io) { return io.MouseDown[0]; }},
      {"key", key_event(true, SDLK_a, SDL_SCANCODE_A, 0), key_event(false, SDLK_a, SDL_SCANCODE_A, 0),
       [](const ImGuiIO& io) { return io.KeysDown[SDL_SCANCODE_A]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventLog log;
    log.record(c.first);
    log.record(c.second);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = 'x';
    log.record(text);

    log.feed(io);
    EXPECT_TRUE(c.is_down(io));
    // The release and everything after it keep their order in the next frame.
    ASSERT_EQ(log.deferred().size(), 2u);
    EXPECT_FALSE(log.deferred()[0].down);
    EXPECT_EQ(log.deferred()[1].kind, InputKind::Text);
    EXPECT_EQ(log.events().size(), 2u);

    log.feed(io);
    EXPECT_FALSE(c.is_down(io));
    EXPECT_TRUE(log.deferred().empty());
    EXPECT_TRUE(log.events().empty());
  }
}

TEST(EventLog, ModifiersReachTheToolkitAsCommandOptionAndControl) {
  std::unique_ptr<ImGuiContext, ContextDeleter> context(ImGui::CreateContext());
  ImGuiIO& io = ImGui::GetIO();
  EventLog log;
  log.record(key_event(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL));
  log.record(key_event(true, SDLK_LGUI, SDL_SCANCODE_LGUI, KMOD_LCTRL | KMOD_LGUI));
  log.feed(io);
  EXPECT_TRUE(io.KeyCtrl);
  EXPECT_TRUE(io.KeySuper);
  EXPECT_FALSE(io.KeyAlt);
  EXPECT_FALSE(io.KeyShift);
}

TEST(ToolkitBuild, CharactersAreThirtyTwoBits) {
  // Emoji and characters beyond the first plane must survive as themselves.
  static_assert(sizeof(ImWchar) == 4);
  std::unique_ptr<ImGuiContext, ContextDeleter> context(ImGui::CreateContext());
  ImGuiIO& io = ImGui::GetIO();
  io.AddInputCharactersUTF8("\xF0\x9F\x98\x80");  // U+1F600
  ASSERT_EQ(io.InputQueueCharacters.Size, 1);
  EXPECT_EQ(io.InputQueueCharacters[0], 0x1F600u);
}

}  // namespace
}  // namespace quorble::ui::toolkit

namespace quorble::ui::toolkit {
namespace {

// The window manager reports focus right after the first keys of a new
// window; held modifiers survive a gain and are dropped on a loss.
TEST(EventLog, FocusGainKeepsHeldModifiersAndFocusLossDropsThem) {
  std::unique_ptr<ImGuiContext, ContextDeleter> context(ImGui::CreateContext());
  ImGuiIO& io = ImGui::GetIO();
  for (const bool gained : {true, false}) {
    EventLog log;
    log.record(key_event(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL, KMOD_LCTRL));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_TRUE(log.record(focus));
    log.feed(io);
    EXPECT_EQ(io.KeyCtrl, gained);
    EXPECT_EQ(log.modifiers().command, gained);
  }
}

}  // namespace
}  // namespace quorble::ui::toolkit
