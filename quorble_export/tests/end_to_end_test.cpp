// A whole export through the real ffmpeg: a 2-second composition with
// moving shapes, a title and a tone, to H.264 in MP4 with AAC and to a PNG
// sequence, checked with ffprobe and by comparing a decoded frame with the
// headless renderer's frame of the same time.
#include <stb_image.h>

#include <nlohmann/json.hpp>

#include "core/media/child_process.h"
#include "export/capabilities.h"
#include "export/coordinator/coordinator.h"
#include "export/headless.h"
#include "export_scene.h"

namespace quorble::export_::testing {
namespace {

using coordinator::ExportCoordinator;
using coordinator::ExportOutcome;

class EndToEndTest : public ExportSceneTest {
 protected:
  void SetUp() override {
    ExportSceneTest::SetUp();
    if (!ffmpeg_capabilities().supports_format(0)) GTEST_SKIP() << "ffmpeg with libx264 is not installed";
  }

  std::string ffprobe_json(const std::filesystem::path& file) {
    const std::vector<std::string> args = {"-v", "error", "-show_entries",
                                           "stream=codec_type,codec_name,width,height:format=duration", "-of", "json",
                                           file.string()};
    auto out = core::run_process("ffprobe", args);
    EXPECT_TRUE(out && out->exit.success());
    return out ? out->stdout_bytes : "";
  }

  // Mean absolute difference per channel (RGB) between two images.
  static double mean_difference(const std::uint8_t* a, const std::uint8_t* b, std::size_t pixels) {
    double sum = 0;
    for (std::size_t i = 0; i < pixels; ++i)
      for (int c = 0; c < 3; ++c) sum += std::abs(int(a[4 * i + c]) - int(b[4 * i + c]));
    return sum / double(pixels * 3);
  }
};

TEST_F(EndToEndTest, H264WithAacMatchesTheRenderedFrames) {
  constexpr std::uint32_t kW = 320, kH = 180, kFps = 30;
  auto project = scene(kW, kH, kFps, true);
  auto reference = scene(kW, kH, kFps, true);
  ExportJobConfig config;
  VideoTarget video;
  video.output_path = dir_ / "out" / "clip.mp4";
  video.format_index = 0;
  video.video_bitrate_mbps = 8;
  video.audio_bitrate_kbps = 192;
  config.target = video;
  config.width = kW;
  config.height = kH;
  config.frames_per_second = kFps;
  config.frame_count = 60;
  auto request = std::make_shared<coordinator::ExportRequest>(
      coordinator::ExportRequest::make(project_content_revision(project).value(), 1, config));
  const auto outcome = ExportCoordinator::run(std::move(project), request, nullptr);
  const auto* failed = std::get_if<ExportOutcome::Failed>(&outcome.value);
  ASSERT_FALSE(failed) << failed->error.debug_text(true);
  ASSERT_TRUE(std::holds_alternative<ExportOutcome::Completed>(outcome.value));

  const auto file = dir_ / "out" / "clip.mp4";
  std::vector<std::filesystem::path> published;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "out")) published.push_back(e.path().filename());
  EXPECT_EQ(published, std::vector<std::filesystem::path>{"clip.mp4"});

  const auto report = nlohmann::json::parse(ffprobe_json(file));
  std::set<std::string> codecs;
  for (const auto& s : report["streams"]) {
    codecs.insert(s["codec_name"].get<std::string>());
    if (s["codec_type"] == "video") {
      EXPECT_EQ(s["width"], kW);
      EXPECT_EQ(s["height"], kH);
    }
  }
  EXPECT_EQ(codecs, (std::set<std::string>{"aac", "h264"}));
  EXPECT_NEAR(std::stod(report["format"]["duration"].get<std::string>()), 2.0, 0.07);

  // The tone reached the file: its loudest sample is far above silence.
  const std::vector<std::string> loudness = {"-v", "info", "-nostdin", "-i", file.string(), "-vn", "-af", "volumedetect",
                                             "-f", "null", "-"};
  auto measured = core::run_process("ffmpeg", loudness);
  ASSERT_TRUE(measured && measured->exit.success());
  const auto at = measured->stderr_bytes.find("max_volume: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(std::stod(measured->stderr_bytes.substr(at + 12)), -20.0);

  // Frame 30 (1 s) decoded from the file beside the renderer's own frame.
  const auto decoded = dir_ / "decoded.png";
  const std::vector<std::string> args = {"-v", "error", "-nostdin", "-i", file.string(), "-vf", "select=eq(n\\,30)",
                                         "-frames:v", "1", decoded.string()};
  auto run = core::run_process("ffmpeg", args);
  ASSERT_TRUE(run && run->exit.success()) << (run ? run->stderr_bytes : run.error().message);
  int w = 0, h = 0, n = 0;
  stbi_uc* pixels = stbi_load(decoded.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  auto context = initialize_headless_renderer(reference, 1, kW, kH);
  ASSERT_TRUE(context) << context.error().text();
  const auto frame = render_headless_frame(reference, 1, *context, 31, false, kOpaqueBlack, true, 1.0, 1.0 / kFps);
  ASSERT_TRUE(frame) << frame.error().text();
  const double difference = mean_difference(pixels, frame->pixels.data(), std::size_t(kW) * kH);
  const double against_other_time = [&] {
    const auto other = render_headless_frame(reference, 1, *context, 1, false, kOpaqueBlack, true, 0.0, 1.0 / kFps);
    return other ? mean_difference(pixels, other->pixels.data(), std::size_t(kW) * kH) : 0.0;
  }();
  stbi_image_free(pixels);
  // Compression leaves a few levels; the animation moves far more.
  EXPECT_LT(difference, 4.0);
  EXPECT_GT(against_other_time, difference * 2);
}

TEST_F(EndToEndTest, EveryFormatTheInstalledFfmpegOffersPassesVerification) {
  for (std::uint8_t format = 1; format < kVideoFormatCount; ++format) {
    if (!ffmpeg_capabilities().supports_format(format)) continue;
    SCOPED_TRACE(std::string(video_format(format).id));
    // SVT-AV1 refuses frames under 64 pixels high.
    auto project = scene(128, 72, 30, true);
    ExportJobConfig config;
    VideoTarget video;
    video.output_path = dir_ / "formats" / "clip";
    video.format_index = format;
    video.video_bitrate_mbps = 2;
    video.audio_bitrate_kbps = 128;
    video.include_alpha = video_format(format).alpha_supported;
    config.target = video;
    config.width = 128;
    config.height = 72;
    config.frames_per_second = 30;
    config.frame_count = 15;
    auto request = std::make_shared<coordinator::ExportRequest>(
        coordinator::ExportRequest::make(project_content_revision(project).value(), 1, config));
    const auto outcome = ExportCoordinator::run(std::move(project), request, nullptr);
    const auto* failed = std::get_if<ExportOutcome::Failed>(&outcome.value);
    ASSERT_FALSE(failed) << failed->error.debug_text(true);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "formats" / ("clip." + std::string(video_format(format).extension))));
  }
}

TEST_F(EndToEndTest, PngSequenceOfTheSameCompositionDecodes) {
  constexpr std::uint32_t kW = 320, kH = 180;
  auto project = scene(kW, kH, 30, true);
  ExportJobConfig config;
  config.target = PngSequenceTarget{dir_ / "seq", "frame"};
  config.width = kW;
  config.height = kH;
  config.frames_per_second = 30;
  config.frame_count = 60;
  auto request = std::make_shared<coordinator::ExportRequest>(
      coordinator::ExportRequest::make(project_content_revision(project).value(), 1, config));
  const auto outcome = ExportCoordinator::run(std::move(project), request, nullptr);
  ASSERT_TRUE(std::holds_alternative<ExportOutcome::Completed>(outcome.value));
  std::size_t count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "seq")) {
    (void)e;
    ++count;
  }
  EXPECT_EQ(count, 60u);
  const auto report = nlohmann::json::parse(ffprobe_json(dir_ / "seq" / "frame_00059.png"));
  EXPECT_EQ(report["streams"][0]["codec_name"], "png");
  EXPECT_EQ(report["streams"][0]["width"], kW);
}

}  // namespace
}  // namespace quorble::export_::testing
