#pragma once

// Probing a video file: display size, duration, frame rate, frame count,
// codec and alpha. The in-process reader (FFmpeg's libraries) answers
// first and `ffprobe` runs as well, its frame rate and count preferred;
// `ffprobe` alone serves when the in-process reader cannot open the file.
// Results are cached for the life of the process per (path, source
// identity), so an unchanged file is probed once and a changed file again.

#include <filesystem>
#include <string_view>

#include <tl/expected.hpp>

#include "core/media/media_error.h"
#include "core/project/asset_metadata.h"

namespace quorble::core {

// Cached; blocks on a miss (an open of the file and one `ffprobe` run).
tl::expected<VideoMetadata, MediaError> probe_video(const std::filesystem::path& path);
// Uncached; `ffprobe` alone. A source whose average and real frame rates
// disagree is variable-rate: its sample times are probed and cached too.
tl::expected<VideoMetadata, MediaError> probe_video_via_ffprobe(const std::filesystem::path& path);

struct FfprobeVideo {
  VideoMetadata metadata;
  // The real and average frame rates disagree (by more than 0.1%).
  bool variable_rate = false;
};

// Reads `ffprobe -print_format json -show_format -show_streams` output.
// Missing or malformed fields take their defaults; nothing non-finite or
// negative comes out.
tl::expected<FfprobeVideo, MediaError> parse_ffprobe_video_output(std::string_view json);

// "30000/1001", "25", "0/1" ...; 30 for what does not parse or a
// denominator that is not positive. Never fails (the result may be 0 or
// not finite; callers check).
double parse_frame_rate(std::string_view text);

// FFmpeg pixel-format names that carry alpha (yuva420p, rgba64le, gbrap12le,
// pal8 ...), ASCII case ignored.
bool pixel_format_has_alpha(std::string_view name);

// A decimal float (optional sign, digits, fraction, exponent; inf,
// infinity and nan in any letter case), the whole text and nothing else.
bool parse_float_text(std::string_view text, double& out);

}  // namespace quorble::core
