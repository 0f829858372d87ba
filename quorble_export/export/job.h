#pragma once

// What an export job is before and while it runs: the settings a script asks
// for, the job configuration every front end hands over, the closed table
// of video formats, the two video backends, the progress message sent back
// to the interface and the value of a cancelled job.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/diagnostics/app_error.h"
#include "api/diagnostics/general_error.h"

namespace quorble::export_ {

// Failures inside the export stages: an English message with the context
// messages added on the way out. Cancellation travels inside one as the
// typed value `ExportCancelled`.
using ExportError = api::diagnostics::GeneralError;

// What the script host asks for.
struct ExportConfig {
  std::filesystem::path output_directory;
  // File name without extension (video) or file prefix (PNG sequence).
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frames_per_second = 0;
  std::uint32_t frame_count = 0;
  bool video = false;
};

struct PngSequenceTarget {
  std::filesystem::path directory;
  std::string file_prefix;
};

struct VideoTarget {
  // Including the extension.
  std::filesystem::path output_path;
  std::uint32_t video_bitrate_mbps = 0;
  std::uint32_t audio_bitrate_kbps = 0;
  std::uint8_t format_index = 0;
  bool include_alpha = false;
  // Also publish the rendered PNG frames and the WAV file beside the video.
  bool keep_intermediates = false;
};

struct ExportJobConfig {
  std::variant<PngSequenceTarget, VideoTarget> target;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frames_per_second = 0;
  std::uint32_t frame_count = 0;

  // A video becomes "<name>.mp4" in H.264 at 16 Mbit/s with 192 kbit/s
  // audio; a sequence keeps the name as its prefix.
  static ExportJobConfig from(ExportConfig config);
};

enum class VideoBackend : std::uint8_t { AvFoundation = 0, Ffmpeg = 1 };

// "AvFoundation", "Ffmpeg".
std::string_view debug_name(VideoBackend backend) noexcept;

enum class VideoCodec : std::uint8_t { Av1 = 0, H264 = 1, Hevc = 2, ProRes422 = 3, ProRes4444 = 4, Ffv1 = 5, Mjpeg = 6 };
enum class VideoContainer : std::uint8_t { Mp4 = 0, Mov = 1, Mkv = 2, Avi = 3 };

struct VideoFormat {
  std::string_view id;
  std::string_view label;
  std::string_view extension;
  // Backends that can write the format, in preference order.
  std::vector<VideoBackend> backends;
  std::uint8_t format_index = 0;
  VideoCodec codec = VideoCodec::H264;
  VideoContainer container = VideoContainer::Mp4;
  bool alpha_supported = false;
  bool has_audio = true;
  // The video bitrate is ignored and may be 0.
  bool codec_managed_bitrate = false;
};

inline constexpr std::size_t kVideoFormatCount = 7;

// The seven rows, selected by format index.
const std::array<VideoFormat, kVideoFormatCount>& video_formats();
// The row of the index; an index beyond the table is the last row.
const VideoFormat& video_format(std::uint8_t format_index) noexcept;

enum class ExportStatus : std::uint8_t { Running = 1, Finished = 2, Failed = 3, Cancelled = 4, Abandoned = 5 };

enum class ExportStage : std::uint8_t {
  Validating = 0,
  InitializingGpu = 1,
  PreparingScene = 2,
  RenderingFrames = 3,
  RenderingAudio = 4,
  Encoding = 5,
  Verifying = 6,
  Publishing = 7,
  Finished = 8,
  Cancelled = 9,
  Failed = 10,
  Abandoned = 11,
};

// One message of a job's progress channel.
struct ExportProgress {
  std::uint64_t job_id = 0;
  std::uint8_t status = 1;
  std::uint8_t stage = 0;
  // Never decreasing within a job, at most `total`.
  std::uint64_t completed = 0;
  std::optional<std::uint64_t> total;
  std::string message_key;
  std::optional<api::diagnostics::AppError> error;
};

// The one answer of a single-frame export: the written file, or the error
// text to show.
struct FrameExportResult {
  std::variant<std::filesystem::path, std::string> value;
  bool ok() const { return value.index() == 0; }
};

// A job that stopped because its cancel flag was set.
struct ExportCancelled {
  std::string display_text() const { return "export cancelled"; }
  std::string debug_text() const { return "ExportCancelled"; }
};

ExportError cancelled_error();
bool is_cancelled(const ExportError& error) noexcept;

}  // namespace quorble::export_
