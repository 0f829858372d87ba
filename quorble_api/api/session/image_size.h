#pragma once

// The size of an image file as imports and relinks record it, read from
// the file's header without decoding its pixels.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace quorble::api::session {

// Image files come from outside: only regular files up to this size are
// read, as the renderer reads them.
inline constexpr std::uint64_t kMaxImageFileBytes = 512ull * 1024 * 1024;

// (width, height). A name ending in ".svg" (any letter case) is read as an
// SVG document: its width and height rounded half away from zero, negative
// and not-a-number sizes as 0, each at least 1. Any other file by the image
// codecs' header reading. The reason as text when the file cannot be read
// or its format is not understood.
tl::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> read_image_size(
    const std::filesystem::path& path);

// Makes read_image_size the reader of every image import and relink.
void install_image_size_reader();

}  // namespace quorble::api::session
