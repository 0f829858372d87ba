#include <gtest/gtest.h>

#include "export/encoder/encoder.h"

namespace quorble::export_::encoder {
namespace {

coordinator::ExportPlan video_plan(std::uint8_t format, bool alpha = false) {
  coordinator::ExportPlan plan;
  coordinator::PlanVideo v;
  v.output_path = "/dest/clip.x";
  v.format_index = format;
  v.video_bitrate_mbps = 16;
  v.audio_bitrate_kbps = 192;
  plan.target = v;
  plan.frames_per_second = 25;
  plan.keep_alpha = alpha;
  return plan;
}

std::vector<std::string> args_for(const coordinator::ExportPlan& plan, std::string_view encoder,
                                  const std::filesystem::path& dir = "/stage") {
  const std::filesystem::path audio = "/stage/clip_audio.wav";
  const std::filesystem::path out = "/stage/clip.mp4";
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  const EncodeRequest request{dir, "clip", audio, out, plan, cancel};
  return ffmpeg_encode_arguments(request, encoder);
}

TEST(FfmpegArgumentsTest, CommonHeadAndPerFormatTail) {
  // Each input behind the protocol whitelist, every path as a file.
  const std::vector<std::string> head = {"-y",           "-nostdin",  "-loglevel",
                                         "error",        "-protocol_whitelist", "file,pipe",
                                         "-framerate",   "25",        "-start_number",
                                         "0",            "-i",        "file:/stage/clip_%05d.png",
                                         "-protocol_whitelist", "file,pipe", "-i",
                                         "file:/stage/clip_audio.wav", "-c:v"};
  const struct {
    std::uint8_t format;
    const char* encoder;
    std::vector<std::string> tail;
  } cases[] = {
      {0, "libx264", {"libx264", "-pix_fmt", "yuv420p", "-b:v", "16M", "-c:a", "aac", "-b:a", "192k"}},
      {1, "libx265", {"libx265", "-tag:v", "hvc1", "-pix_fmt", "yuv420p", "-b:v", "16M", "-c:a", "aac", "-b:a", "192k"}},
      {2, "prores_ks", {"prores_ks", "-profile:v", "2", "-pix_fmt", "yuv422p10le", "-c:a", "aac", "-b:a", "192k"}},
      {4, "libsvtav1", {"libsvtav1", "-pix_fmt", "yuv420p", "-b:v", "16M", "-c:a", "aac", "-b:a", "192k"}},
      {5, "ffv1", {"ffv1", "-level", "3", "-coder", "1", "-context", "1", "-g", "1", "-slicecrc", "1", "-pix_fmt",
                   "bgr0", "-c:a", "pcm_s16le"}},
      {6, "mjpeg", {"mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"}},
  };
  for (const auto& c : cases) {
    auto want = head;
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    want.push_back("-shortest");
    want.push_back("file:/stage/clip.mp4");
    EXPECT_EQ(args_for(video_plan(c.format), c.encoder), want) << video_format(c.format).id;
  }
}

TEST(FfmpegArgumentsTest, ProRes4444KeepsAlphaOnlyWhenPlanned) {
  const auto with = args_for(video_plan(3, true), "prores_ks");
  EXPECT_NE(std::find(with.begin(), with.end(), "yuva444p10le"), with.end());
  const auto without = args_for(video_plan(3, false), "prores_ks");
  EXPECT_NE(std::find(without.begin(), without.end(), "yuv444p10le"), without.end());
}

TEST(FfmpegArgumentsTest, PercentSignsInNamesAreEscapedForTheImageSequence) {
  EXPECT_EQ(ffmpeg_frame_pattern("/stage/100%", "50%_off"), "/stage/100%%/50%%_off_%05d.png");
  EXPECT_EQ(ffmpeg_frame_pattern("/stage", "%05d"), "/stage/%%05d_%05d.png");
  const auto args = args_for(video_plan(0), "libx264", "/a%d");
  EXPECT_EQ(args[11], "file:/a%%d/clip_%05d.png");
}

}  // namespace
}  // namespace quorble::export_::encoder
