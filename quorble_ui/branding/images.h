#pragma once

// The product's images compiled into the program (the application icon, the
// logo and the welcome banner, PNGs with alpha) and what the window, the
// About dialog and the welcome screen make of them.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "ui/toolkit/color_image.h"

struct SDL_Surface;
struct SDL_Window;

namespace quorble::ui::branding {

// The PNG files as compiled in.
std::span<const std::uint8_t> app_icon_png() noexcept;
std::span<const std::uint8_t> logo_png() noexcept;
std::span<const std::uint8_t> welcome_banner_png() noexcept;

// The window layer's icon: an RGBA32 surface the window keeps a copy of.
class WindowIcon {
 public:
  SDL_Surface* surface() const { return surface_.get(); }
  int width() const;
  int height() const;

 private:
  friend std::optional<WindowIcon> window_icon_from_png(std::span<const std::uint8_t> png);
  struct Free {
    void operator()(SDL_Surface* s) const;
  };
  std::unique_ptr<SDL_Surface, Free> surface_;
};

// The icon made from PNG bytes (any layout, converted to 8-bit RGBA);
// nothing when they do not decode or the window layer rejects them.
std::optional<WindowIcon> window_icon_from_png(std::span<const std::uint8_t> png);

// The application icon as the window's icon, or nothing. Nothing is logged.
std::optional<WindowIcon> load_window_icon();

// Gives the window the icon (the window layer copies the pixels). The shell
// calls it right after creating the main window with load_window_icon's
// icon.
void apply_window_icon(SDL_Window* window, const WindowIcon& icon);

// The logo and the banner for the About dialog and the welcome screen. The
// compiled-in PNGs decode by construction; a failure stops the program.
toolkit::ColorImage logo_color_image();
toolkit::ColorImage welcome_banner_color_image();

}  // namespace quorble::ui::branding
