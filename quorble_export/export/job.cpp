#include "export/job.h"

#include <fmt/format.h>

namespace quorble::export_ {

ExportJobConfig ExportJobConfig::from(ExportConfig config) {
  ExportJobConfig out;
  if (config.video) {
    VideoTarget video;
    video.output_path = config.output_directory / fmt::format("{}.{}", config.name, "mp4");
    video.video_bitrate_mbps = 16;
    video.audio_bitrate_kbps = 192;
    video.format_index = 0;
    out.target = std::move(video);
  } else {
    out.target = PngSequenceTarget{std::move(config.output_directory), std::move(config.name)};
  }
  out.width = config.width;
  out.height = config.height;
  out.frames_per_second = config.frames_per_second;
  out.frame_count = config.frame_count;
  return out;
}

std::string_view debug_name(VideoBackend backend) noexcept {
  return backend == VideoBackend::AvFoundation ? "AvFoundation" : "Ffmpeg";
}

const std::array<VideoFormat, kVideoFormatCount>& video_formats() {
  using enum VideoBackend;
  // The platform media framework's rows fall back to FFmpeg where that
  // framework does not exist.
  static const std::array<VideoFormat, kVideoFormatCount> table = {{
      {"video.mp4_h264", "MP4 — H.264", "mp4", {AvFoundation, Ffmpeg}, 0, VideoCodec::H264,
       VideoContainer::Mp4, false, true, false},
      {"video.mp4_hevc", "MP4 — HEVC", "mp4", {AvFoundation, Ffmpeg}, 1, VideoCodec::Hevc,
       VideoContainer::Mp4, false, true, false},
      {"video.mov_prores_422", "MOV — ProRes 422", "mov", {AvFoundation, Ffmpeg}, 2,
       VideoCodec::ProRes422, VideoContainer::Mov, false, true, true},
      {"video.mov_prores_4444", "MOV — ProRes 4444 (Alpha)", "mov", {AvFoundation, Ffmpeg}, 3,
       VideoCodec::ProRes4444, VideoContainer::Mov, true, true, true},
      {"video.mp4_av1", "MP4 — AV1", "mp4", {Ffmpeg}, 4, VideoCodec::Av1, VideoContainer::Mp4, false,
       true, false},
      {"video.mkv_ffv1", "MKV — FFV1 (Lossless)", "mkv", {Ffmpeg}, 5, VideoCodec::Ffv1,
       VideoContainer::Mkv, false, true, true},
      {"video.avi_mjpeg", "AVI — Motion JPEG", "avi", {Ffmpeg}, 6, VideoCodec::Mjpeg,
       VideoContainer::Avi, false, true, true},
  }};
  return table;
}

const VideoFormat& video_format(std::uint8_t format_index) noexcept {
  const auto& table = video_formats();
  return table[format_index < table.size() ? format_index : table.size() - 1];
}

ExportError cancelled_error() { return ExportError::from_typed(ExportCancelled{}); }

bool is_cancelled(const ExportError& error) noexcept { return error.get_if<ExportCancelled>() != nullptr; }

}  // namespace quorble::export_
