#pragma once

// Decoded pixels and image files (raster formats and SVG) as sampled
// textures with ready bind groups for media layers. Textures hold straight
// alpha: the image pipeline premultiplies once when it draws.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "render/gpu/gpu.h"

namespace quorble::render {

struct ImageTexture {
  gpu::Texture texture;
  gpu::BindGroup bind_group;
};

// Straight RGBA8 rows; the layout has a texture at binding 0 and a sampler
// at binding 1. An image beyond the device's 2-D limit is scaled down to fit.
gpu::Result<ImageTexture> create_texture_from_rgba(const gpu::Device& device, const gpu::Queue& queue,
                                                   std::span<const std::uint8_t> rgba,
                                                   std::uint32_t width, std::uint32_t height,
                                                   const std::string& label,
                                                   const gpu::BindGroupLayout& layout,
                                                   const std::string& group_label = "Video Frame Bind Group");

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha
};

// A file by its extension: ".svg" (any case) is rasterised at its own size,
// anything else decoded by the image codecs. Errors carry a message.
tl::expected<DecodedImage, std::string> decode_image_file(const std::filesystem::path& path);

tl::expected<ImageTexture, std::string> create_texture_from_image_file(
    const gpu::Device& device, const gpu::Queue& queue, const std::filesystem::path& path,
    const gpu::BindGroupLayout& layout);

// Premultiplied to straight alpha, in place (transparent pixels stay zero).
void unpremultiply(std::span<std::uint8_t> rgba);

}  // namespace quorble::render
