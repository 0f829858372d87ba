#pragma once

// Starting SDL's video subsystem for the window tests. The private X server
// can refuse a connection for a moment while the machine is busy with many
// test processes, so a refused start is tried again before it counts.

#include <SDL.h>

#include <chrono>
#include <thread>

namespace quorble::render::testing {

// The id that test harnesses give their synthetic pointer events.
inline constexpr Uint32 kSyntheticPointer = 0x5175;

// Every test process shares the test command's X server and its one real
// pointer, which other tests' windows and warps move at any moment: a
// crossing clears the pointer position a test set, a real motion over this
// window moves it, and with no window manager the keyboard focus follows the
// pointer, so a focus loss releases the modifiers a test holds. Tests drive
// pointer and focus themselves, so everything the server reports of either
// is dropped and only pointer events marked with `kSyntheticPointer` arrive.
inline int drop_real_pointer(void*, SDL_Event* event) {
  switch (event->type) {
    case SDL_WINDOWEVENT: {
      const auto kind = event->window.event;
      const bool pointer_or_focus = kind == SDL_WINDOWEVENT_ENTER || kind == SDL_WINDOWEVENT_LEAVE ||
                                    kind == SDL_WINDOWEVENT_FOCUS_GAINED || kind == SDL_WINDOWEVENT_FOCUS_LOST ||
                                    kind == SDL_WINDOWEVENT_TAKE_FOCUS;
      return pointer_or_focus ? 0 : 1;
    }
    case SDL_MOUSEMOTION: return event->motion.which == kSyntheticPointer ? 1 : 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event->button.which == kSyntheticPointer ? 1 : 0;
    case SDL_MOUSEWHEEL: return event->wheel.which == kSyntheticPointer ? 1 : 0;
    default: return 1;
  }
}

// Marks a pointer event as the test's own.
inline void mark_synthetic_pointer(SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION: event.motion.which = kSyntheticPointer; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: event.button.which = kSyntheticPointer; break;
    case SDL_MOUSEWHEEL: event.wheel.which = kSyntheticPointer; break;
    default: break;
  }
}

inline int init_sdl_video() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  int result = -1;
  for (int attempt = 0; attempt < 5 && result != 0; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    result = SDL_Init(SDL_INIT_VIDEO);
  }
  if (result == 0) SDL_SetEventFilter(drop_real_pointer, nullptr);
  return result;
}

}  // namespace quorble::render::testing
