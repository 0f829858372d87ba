#pragma once

// An image for the toolkit to upload as a texture: 8-bit RGBA pixels stored
// premultiplied, as the painter blends them.

#include <cstdint>
#include <span>
#include <vector>

namespace quorble::ui::toolkit {

struct ColorImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba_premultiplied;  // width * height * 4

  // From straight-alpha pixels (width * height * 4 bytes; fewer give an
  // empty image).
  static ColorImage from_rgba_unmultiplied(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);
};

inline ColorImage ColorImage::from_rgba_unmultiplied(uint32_t width, uint32_t height,
                                                    std::span<const uint8_t> rgba) {
  ColorImage image;
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  if (rgba.size() < bytes) return image;
  image.width = width;
  image.height = height;
  image.rgba_premultiplied.resize(bytes);
  for (std::size_t i = 0; i < bytes; i += 4) {
    const unsigned a = rgba[i + 3];
    for (std::size_t k = 0; k < 3; ++k) {
      image.rgba_premultiplied[i + k] = static_cast<uint8_t>((rgba[i + k] * a + 127u) / 255u);
    }
    image.rgba_premultiplied[i + 3] = static_cast<uint8_t>(a);
  }
  return image;
}

}  // namespace quorble::ui::toolkit
