#include "ui/renderer/sdl_window.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <cmath>
#include <cstring>

namespace quorble::ui::renderer {

namespace {

bool on_wayland() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "wayland") == 0;
}

bool on_x11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

// The frame's top and left border; zero where the window system does not
// tell.
std::pair<int, int> border_top_left(SDL_Window* window) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!on_x11() || SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return {0, 0};
  return {top, left};
}

std::optional<editor_state::MonitorInfo> monitor(int index) {
  SDL_Rect bounds;
  if (index < 0 || SDL_GetDisplayBounds(index, &bounds) != 0) return std::nullopt;
  return editor_state::MonitorInfo{static_cast<double>(bounds.x), static_cast<double>(bounds.y),
                                   static_cast<double>(bounds.w), static_cast<double>(bounds.h), 1.0};
}

}  // namespace

std::optional<editor_state::PhysicalPosition> SdlWindowHandle::outer_position() const {
  if (on_wayland()) return std::nullopt;
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  const auto [top, left] = border_top_left(window_);
  const double f = scale_factor();
  return editor_state::PhysicalPosition{static_cast<int32_t>(std::lround((x - left) * f)),
                                        static_cast<int32_t>(std::lround((y - top) * f))};
}

bool SdlWindowHandle::is_maximized() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }

editor_state::PhysicalSize SdlWindowHandle::inner_size() const {
  int w = 0, h = 0;
  SDL_Vulkan_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(h, 0))};
}

double SdlWindowHandle::scale_factor() const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_Vulkan_GetDrawableSize(window_, &pw, &ph);
  if (w <= 0 || pw <= 0) return 1.0;
  return static_cast<double>(pw) / w;
}

std::vector<editor_state::MonitorInfo> SdlWindowHandle::monitors() const {
  std::vector<editor_state::MonitorInfo> out;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    if (auto m = monitor(i)) out.push_back(*m);
  }
  return out;
}

std::optional<editor_state::MonitorInfo> SdlWindowHandle::current_monitor() const {
  return monitor(SDL_GetWindowDisplayIndex(window_));
}

std::optional<editor_state::MonitorInfo> SdlWindowHandle::primary_monitor() const { return monitor(0); }

void SdlWindowHandle::set_maximized(bool maximized) {
  if (maximized) {
    SDL_MaximizeWindow(window_);
  } else {
    SDL_RestoreWindow(window_);
  }
}

void SdlWindowHandle::request_inner_size(editor_state::PhysicalSize size) {
  const double f = scale_factor();
  SDL_SetWindowSize(window_, static_cast<int>(std::lround(size.width / f)),
                    static_cast<int>(std::lround(size.height / f)));
}

void SdlWindowHandle::set_outer_position(editor_state::PhysicalPosition position) {
  if (on_wayland()) return;
  const auto [top, left] = border_top_left(window_);
  const double f = scale_factor();
  SDL_SetWindowPosition(window_, static_cast<int>(std::lround(position.x / f)) + left,
                        static_cast<int>(std::lround(position.y / f)) + top);
}

}  // namespace quorble::ui::renderer
