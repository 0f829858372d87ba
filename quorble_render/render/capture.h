#pragma once

// Synchronous read-back of a whole texture into an 8-bit RGBA image, for
// headless export, preflights and diagnostics. Not for the per-frame path:
// it blocks until the GPU has finished (at most 15 s plus 100 ms).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/gpu/gpu.h"

namespace quorble::render {

// Rows top to bottom without padding; four bytes per pixel taken as red,
// green, blue, alpha whatever the texture's format.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
};

// Errors carry the message texts of the read-back ("GPU readback polling
// failed: ...", "Timed out waiting for GPU frame readback after 15s",
// "Failed to create image buffer").
tl::expected<RgbaImage, std::string> capture_texture_to_image(const gpu::Device& device,
                                                               const gpu::Queue& queue,
                                                               const gpu::Texture& texture,
                                                               std::uint32_t width,
                                                               std::uint32_t height);

// The bytes of an image row list, "[32, 64, 128, 255]".
std::string bytes_list(const std::array<std::uint8_t, 4>& bytes);

}  // namespace quorble::render
