#pragma once

// Converting a video into a QuickTime movie with one ProRes 422 Proxy
// video track at a given size (display orientation, no audio), the
// conversion step of a media proxy job. The `ffmpeg` executable does the
// work with the prores_ks encoder.

#include <cstdint>
#include <filesystem>

#include <tl/expected.hpp>

#include "core/media/media_error.h"

namespace quorble::core {

// Blocks until the movie is written at `output` (the caller removes
// anything there first and publishes the file afterwards); a failure may
// leave a partial file for the caller to remove.
tl::expected<void, MediaError> export_prores(const std::filesystem::path& source,
                                             const std::filesystem::path& output,
                                             std::uint32_t width, std::uint32_t height);

}  // namespace quorble::core
