#pragma once

// One still picture of a video: the frame at a time as RGBA at the
// source's probed size (bounded by the largest texture side), and a
// thumbnail of it scaled down. The in-process reader is tried first, a
// one-frame `ffmpeg` run is the fallback. Both block the calling thread.

#include <cstdint>
#include <filesystem>
#include <vector>

#include <tl/expected.hpp>

#include "core/media/media_error.h"

namespace quorble::core {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // width * height * 4 bytes, rows top to bottom, no gaps.
  std::vector<std::uint8_t> pixels;
};

tl::expected<RgbaImage, MediaError> extract_frame_at(const std::filesystem::path& path,
                                                     double time);
// The frame scaled so its longest edge is at most `longest_edge` (never
// enlarged, never below 1 pixel a side), with a triangle filter.
tl::expected<RgbaImage, MediaError> extract_thumbnail(const std::filesystem::path& path,
                                                      std::uint32_t longest_edge, double time);

// The thumbnail size of a width x height picture for `longest_edge`.
std::pair<std::uint32_t, std::uint32_t> thumbnail_size(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t longest_edge);
// Separable triangle-filter resize (vertical pass then horizontal pass,
// float accumulators, support scaled by the reduction).
RgbaImage resize_triangle(const RgbaImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace quorble::core
