#pragma once

// Which video formats this system can produce and through which backend.
// The `ffmpeg` executable is probed once per process for its version and
// its encoders, decoders, muxers and demuxers; the platform media framework
// does not exist here, so its formats go to FFmpeg too.

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/diagnostics/app_error.h"
#include "export/job.h"

namespace quorble::export_ {

// The platform media framework that served the H.264, HEVC and ProRes rows
// elsewhere; never present on this platform.
inline constexpr bool kAvFoundationAvailable = false;

struct FfmpegCapabilities {
  std::filesystem::path executable;
  // The first line of "-version".
  std::optional<std::string> version;
  // The failure of the "-version" or "-encoders" run.
  std::optional<std::string> probe_error;
  std::set<std::string> encoders;
  std::set<std::string> decoders;
  std::set<std::string> muxers;
  std::set<std::string> demuxers;

  // The first of av1_nvenc, libsvtav1, libaom-av1, librav1e present.
  std::optional<std::string> av1_encoder() const;
  bool supports_format(std::uint8_t format_index) const;
  std::optional<std::string> encoder_for_format(std::uint8_t format_index) const;
};

// Runs `program -hide_banner <argument>` and returns its text or the error
// text of a failed start or a failed exit.
using CommandTextRunner =
    std::function<tl::expected<std::string, std::string>(const std::filesystem::path& program,
                                                         std::string_view argument)>;

tl::expected<std::string, std::string> command_text_output(const std::filesystem::path& program,
                                                           std::string_view argument);

std::set<std::string> parse_ffmpeg_codec_names(std::string_view text);
std::set<std::string> parse_ffmpeg_format_names(std::string_view text);

// The five probe runs ("-version", "-encoders", "-decoders", "-muxers",
// "-demuxers"); a missing or broken ffmpeg shows as a probe error or empty
// sets, never as a failure.
FfmpegCapabilities probe_ffmpeg_capabilities(const std::filesystem::path& executable,
                                             const CommandTextRunner& run = command_text_output);

// The process-wide capabilities, probed by the first caller (others wait).
const FfmpegCapabilities& ffmpeg_capabilities();

// The dialog's answer: the backend, or the text to show.
tl::expected<VideoBackend, std::string> resolve_video_backend(std::uint8_t format_index);
tl::expected<VideoBackend, std::string> resolve_video_backend(const FfmpegCapabilities& capabilities,
                                                              std::uint8_t format_index);

}  // namespace quorble::export_

namespace quorble::export_::coordinator {

// What the export pipeline may use, fixed when detected.
struct ExportCapabilityRegistry {
  // In table order.
  std::vector<std::uint8_t> ffmpeg_formats;
  bool avfoundation_available = kAvFoundationAvailable;

  static ExportCapabilityRegistry detect();
  static ExportCapabilityRegistry detect(const FfmpegCapabilities& capabilities);

  // "export.backend_unavailable" with context "format_id" when no listed
  // backend can write the format.
  tl::expected<VideoBackend, api::diagnostics::AppError> backend_for(std::uint8_t format_index) const;
  // The same walk over an explicit backend list (the table's, normally).
  tl::expected<VideoBackend, api::diagnostics::AppError> backend_for(
      std::uint8_t format_index, const std::vector<VideoBackend>& backends) const;
};

}  // namespace quorble::export_::coordinator
