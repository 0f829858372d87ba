#include <fmt/format.h>

#include "core/media/media_tools.h"
#include "export/encoder/encoder.h"

namespace quorble::export_::encoder {

namespace {

// The image2 demuxer reads "%" as the start of a directive anywhere in the
// pattern.
std::string escape_percent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

std::string ffmpeg_frame_pattern(const std::filesystem::path& frame_directory, std::string_view prefix) {
  const std::string placeholder = "\x01";
  const std::string joined = (frame_directory / fmt::format("{}_{}.png", prefix, placeholder)).string();
  std::string escaped = escape_percent(joined);
  escaped.replace(escaped.rfind(placeholder), placeholder.size(), "%05d");
  return escaped;
}

std::vector<std::string> ffmpeg_encode_arguments(const EncodeRequest& request, std::string_view encoder) {
  const auto& plan = request.plan;
  const auto& video = *plan.video();
  core::MediaArguments args(core::MediaTool::Ffmpeg);
  args.add({"-y", "-nostdin", "-loglevel", "error"})
      .input(ffmpeg_frame_pattern(request.frame_directory, request.frame_prefix),
             {"-framerate", std::to_string(plan.frames_per_second), "-start_number", "0"})
      .input(request.audio_path)
      .add({"-c:v", encoder});
  const std::string video_bitrate = fmt::format("{}M", video.video_bitrate_mbps);
  const std::string audio_bitrate = fmt::format("{}k", video.audio_bitrate_kbps);
  switch (video_format(video.format_index).codec) {
    case VideoCodec::H264:
      args.add({"-pix_fmt", "yuv420p", "-b:v", video_bitrate, "-c:a", "aac", "-b:a", audio_bitrate});
      break;
    case VideoCodec::Hevc:
      // Players on other systems recognise HEVC in MP4 only under this tag.
      args.add({"-tag:v", "hvc1", "-pix_fmt", "yuv420p", "-b:v", video_bitrate, "-c:a", "aac", "-b:a", audio_bitrate});
      break;
    case VideoCodec::ProRes422:
      args.add({"-profile:v", "2", "-pix_fmt", "yuv422p10le", "-c:a", "aac", "-b:a", audio_bitrate});
      break;
    case VideoCodec::ProRes4444:
      args.add({"-profile:v", "4", "-pix_fmt", plan.keep_alpha ? "yuva444p10le" : "yuv444p10le", "-c:a", "aac",
                "-b:a", audio_bitrate});
      break;
    case VideoCodec::Av1:
      args.add({"-pix_fmt", "yuv420p", "-b:v", video_bitrate, "-c:a", "aac", "-b:a", audio_bitrate});
      break;
    case VideoCodec::Ffv1:
      args.add({"-level", "3", "-coder", "1", "-context", "1", "-g", "1", "-slicecrc", "1", "-pix_fmt", "bgr0",
                "-c:a", "pcm_s16le"});
      break;
    case VideoCodec::Mjpeg:
      args.add({"-q:v", "3", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"});
      break;
  }
  args.add("-shortest").output(request.output_path);
  return std::move(args).take();
}

}  // namespace quorble::export_::encoder
