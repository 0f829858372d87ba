#pragma once

// Starting SDL's video subsystem for the window tests. The private X server
// can refuse a connection for a moment while the machine is busy with many
// test processes, so a refused start is tried again before it counts.

#include <SDL.h>

#include <chrono>
#include <thread>

namespace quorble::render::testing {

inline int init_sdl_video() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  int result = -1;
  for (int attempt = 0; attempt < 5 && result != 0; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    result = SDL_Init(SDL_INIT_VIDEO);
  }
  return result;
}

}  // namespace quorble::render::testing
