#pragma once

// The editor window's layout interface over an SDL2 window. SDL places
// windows by their client area; the layout works with the outer corner, so
// on X11 the frame's border is taken off when reading and added back when
// placing. Wayland does not let a client place its window: a position
// there is unknown and setting one is skipped.

#include "editor_state/window.h"

struct SDL_Window;

namespace quorble::ui::renderer {

class SdlWindowHandle final : public editor_state::WindowHandle {
 public:
  explicit SdlWindowHandle(SDL_Window* window) : window_(window) {}

  std::optional<editor_state::PhysicalPosition> outer_position() const override;
  bool is_maximized() const override;
  editor_state::PhysicalSize inner_size() const override;
  double scale_factor() const override;
  std::vector<editor_state::MonitorInfo> monitors() const override;
  std::optional<editor_state::MonitorInfo> current_monitor() const override;
  std::optional<editor_state::MonitorInfo> primary_monitor() const override;

  void set_maximized(bool maximized) override;
  void request_inner_size(editor_state::PhysicalSize size) override;
  void set_outer_position(editor_state::PhysicalPosition position) override;

 private:
  SDL_Window* window_;
};

}  // namespace quorble::ui::renderer
