#pragma once

// Starting SDL's video subsystem for the window tests. The private X server
// can refuse a connection for a moment while the machine is busy with many
// test processes, so a refused start is tried again before it counts.

#include <SDL.h>

#include <chrono>
#include <thread>

namespace quorble::render::testing {

// Every test process shares the test command's X server, and the real
// pointer sits wherever it was left: another test's window appearing under it
// sends this window pointer crossings no test made, and a crossing clears the
// pointer position a test set with its synthetic events. Tests drive the
// pointer themselves, so crossings from the server are dropped.
inline int drop_pointer_crossing(void*, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT) return 1;
  const auto kind = event->window.event;
  return kind == SDL_WINDOWEVENT_ENTER || kind == SDL_WINDOWEVENT_LEAVE ? 0 : 1;
}

inline int init_sdl_video() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  int result = -1;
  for (int attempt = 0; attempt < 5 && result != 0; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    result = SDL_Init(SDL_INIT_VIDEO);
  }
  if (result == 0) SDL_SetEventFilter(drop_pointer_crossing, nullptr);
  return result;
}

}  // namespace quorble::render::testing
