#include "branding/images.h"

#include <SDL.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorble::ui::branding {

namespace {

struct Decoded {
  int width = 0;
  int height = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

// Format recognised from the content; always 8-bit RGBA out.
std::optional<Decoded> decode_rgba(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  Decoded d;
  int channels = 0;
  d.pixels.reset(stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &d.width, &d.height, &channels, 4));
  if (!d.pixels || d.width <= 0 || d.height <= 0) return std::nullopt;
  return d;
}

toolkit::ColorImage color_image_or_die(std::span<const std::uint8_t> png, const char* message) {
  const std::optional<Decoded> d = decode_rgba(png);
  if (!d) {
    // A broken build, not a user error: the images are compiled in.
    std::fprintf(stderr, "%s\n", message);
    std::abort();
  }
  const std::size_t bytes = static_cast<std::size_t>(d->width) * static_cast<std::size_t>(d->height) * 4;
  return toolkit::ColorImage::from_rgba_unmultiplied(static_cast<uint32_t>(d->width), static_cast<uint32_t>(d->height),
                                                     {d->pixels.get(), bytes});
}

}  // namespace

void WindowIcon::Free::operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }

int WindowIcon::width() const { return surface_ ? surface_->w : 0; }
int WindowIcon::height() const { return surface_ ? surface_->h : 0; }

std::optional<WindowIcon> window_icon_from_png(std::span<const std::uint8_t> png) {
  const std::optional<Decoded> d = decode_rgba(png);
  if (!d) return std::nullopt;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, d->width, d->height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return std::nullopt;
  WindowIcon icon;
  icon.surface_.reset(surface);
  const std::size_t row = static_cast<std::size_t>(d->width) * 4;
  for (int y = 0; y < d->height; ++y) {
    std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                d->pixels.get() + static_cast<std::size_t>(y) * row, row);
  }
  return icon;
}

std::optional<WindowIcon> load_window_icon() { return window_icon_from_png(app_icon_png()); }

void apply_window_icon(SDL_Window* window, const WindowIcon& icon) {
  if (window && icon.surface()) SDL_SetWindowIcon(window, icon.surface());
}

toolkit::ColorImage logo_color_image() { return color_image_or_die(logo_png(), "branding logo must be valid PNG"); }

toolkit::ColorImage welcome_banner_color_image() {
  return color_image_or_die(welcome_banner_png(), "welcome banner must be valid PNG");
}

}  // namespace quorble::ui::branding
