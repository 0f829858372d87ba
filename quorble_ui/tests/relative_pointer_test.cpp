#include "ui/relative_pointer.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "ui/file_drop_pause.h"
#include "window_harness.h"

namespace quorble::ui {
namespace {

using toolkit::InputEvent;
using toolkit::InputKind;

InputEvent raw(float dx, float dy) { return {.kind = InputKind::RawMotion, .x = dx, .y = dy}; }
InputEvent move(float x, float y) { return {.kind = InputKind::PointerMove, .x = x, .y = y}; }
InputEvent button(bool down, float x, float y) {
  return {.kind = InputKind::PointerButton, .x = x, .y = y, .down = down};
}

bool has_command(const std::vector<relative_pointer::WindowCommand>& commands,
                 relative_pointer::WindowCommand::Kind kind) {
  return std::any_of(commands.begin(), commands.end(), [&](const auto& c) { return c.kind == kind; });
}

// The pointer is pinned at the window's edge (x = 63) while the device keeps
// reporting motion: the UI sees a virtual pointer that moves on, and the
// release waits for the next frame, where it ends the drag.
TEST(RelativePointer, VirtualPointerFollowsRawMotionAndReleaseEndsTheDragNextFrame) {
  ImGuiContext* imgui = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  toolkit::Context context(imgui);
  toolkit::EventLog log;
  relative_pointer::begin(context, 50.0f, 10.0f);
  auto commands = relative_pointer::take_window_commands(context);
  EXPECT_TRUE(has_command(commands, relative_pointer::WindowCommand::Kind::GrabLocked));
  EXPECT_TRUE(has_command(commands, relative_pointer::WindowCommand::Kind::HideCursor));

  log.push(move(63.0f, 10.0f));
  log.push(raw(30.0f, 0.0f));
  log.push(move(63.0f, 10.0f));
  log.push(raw(30.0f, 4.0f));
  log.push(button(false, 63.0f, 10.0f));
  relative_pointer::filter_input(context, log, 2.0f);

  // One move to the virtual pointer in place of the pinned ones; the
  // release is held back.
  const auto events = log.events();
  const auto moves = std::count_if(events.begin(), events.end(), [](const InputEvent& e) { return e.kind == InputKind::PointerMove; });
  ASSERT_EQ(moves, 1);
  const auto it = std::find_if(events.begin(), events.end(), [](const InputEvent& e) { return e.kind == InputKind::PointerMove; });
  EXPECT_FLOAT_EQ(it->x, 80.0f);  // 50 + 60 raw pixels at 2 pixels per point
  EXPECT_FLOAT_EQ(it->y, 12.0f);
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const InputEvent& e) { return e.kind == InputKind::PointerButton; }));

  log.feed(ImGui::GetIO());
  ASSERT_TRUE(relative_pointer::state(context));
  relative_pointer::filter_input(context, log, 2.0f);
  EXPECT_FALSE(relative_pointer::state(context));
  ASSERT_FALSE(log.events().empty());
  EXPECT_EQ(log.events()[0].kind, InputKind::PointerButton);
  EXPECT_FLOAT_EQ(log.events()[0].x, 80.0f);
  commands = relative_pointer::take_window_commands(context);
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back().kind, relative_pointer::WindowCommand::Kind::SetCursorPosition);
  EXPECT_FLOAT_EQ(commands.back().x, 50.0f);
  ImGui::DestroyContext(imgui);
}

TEST(UiWindowDrag, CapturedDragKeepsChangingItsValuePastTheWindowsEdge) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(96, 48);
  ASSERT_EQ(h.error, "");
  float value = 0.0f;
  const auto build = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(96, 48));
    ImGui::Begin("##drag_host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::PushID(0x5a17);
    ImGui::SetNextItemWidth(80.0f);
    ImGui::DragFloat("##value", &value, 1.0f);
    if (ImGui::IsItemActivated()) {
      relative_pointer::begin(h.ui().toolkit(), ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y);
    }
    ImGui::PopID();
    ImGui::End();
  };
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 20;
  e.motion.y = 12;
  h.push(e);
  h.step(build);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.state = SDL_PRESSED;
  press.button.clicks = 1;
  press.button.x = 20;
  press.button.y = 12;
  h.push(press);
  h.step(build);
  h.step(build);
  ASSERT_TRUE(relative_pointer::state(h.ui().toolkit())) << "the drag did not capture the pointer";

  // The pointer is pinned at the right edge; the device keeps moving right.
  float previous = value;
  for (int frame = 0; frame < 6; ++frame) {
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 95;
    m.motion.y = 12;
    m.motion.xrel = 25;
    m.motion.state = SDL_BUTTON_LMASK;
    h.push(m);
    h.step(build);
    ASSERT_EQ(h.error, "");
    EXPECT_GT(value, previous) << "frame " << frame;
    previous = value;
  }
  const auto s = relative_pointer::state(h.ui().toolkit());
  ASSERT_TRUE(s);
  EXPECT_GT(s->virtual_x, 96.0f);

  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  release.button.state = SDL_RELEASED;
  h.push(release);
  h.step(build);
  h.step(build);
  EXPECT_FALSE(relative_pointer::state(h.ui().toolkit()));
}

TEST(UiWindowDrop, FileDropsArePausedWhileTheGuardIsHeld) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(32, 32);
  ASSERT_EQ(h.error, "");
  ASSERT_EQ(SDL_EventState(SDL_DROPFILE, SDL_QUERY), SDL_ENABLE);
  {
    auto pause = pause_file_drop();
    ASSERT_TRUE(pause);
    EXPECT_EQ(SDL_EventState(SDL_DROPFILE, SDL_QUERY), SDL_DISABLE);
    auto moved = std::move(*pause);
  }
  EXPECT_EQ(SDL_EventState(SDL_DROPFILE, SDL_QUERY), SDL_ENABLE);
}

}  // namespace
}  // namespace quorble::ui

namespace quorble::ui {
namespace {

// Which entries of one frame's log the toolkit sees now and which wait.
TEST(PointerInputFilter, PressesAndReleasesAreSeparatedFromMovementAsTheToolkitNeeds) {
  struct Case {
    const char* name;
    relative_pointer::PointerMemory memory;
    std::vector<InputEvent> events;
    size_t seen_now;
  };
  const Case cases[] = {
      {"press then a far move: the press alone",
       {},
       {move(10, 10), button(true, 10, 10), move(12, 10), move(30, 10)},
       2},
      {"press then a move within the click tolerance: all now",
       {},
       {button(true, 10, 10), move(14, 13), button(false, 14, 13)},
       3},
      {"held, a move, then the release: the release waits",
       {true, std::make_pair(10.0f, 10.0f)},
       {move(40, 10), button(false, 40, 10), move(50, 10)},
       1},
      {"held, the release without moving: now",
       {true, std::make_pair(10.0f, 10.0f)},
       {move(10, 10), button(false, 10, 10)},
       2},
      {"not held: a release is not held back",
       {false, std::make_pair(10.0f, 10.0f)},
       {move(40, 10), button(false, 40, 10)},
       2},
  };
  for (const Case& c : cases) {
    toolkit::Context context;
    toolkit::EventLog log;
    for (const InputEvent& e : c.events) log.push(e);
    relative_pointer::filter_input(context, log, 1.0f, c.memory);
    EXPECT_EQ(log.events().size(), c.seen_now) << c.name;
  }
}

}  // namespace
}  // namespace quorble::ui
