#include <thread>

#include "export/capabilities.h"
#include "export/coordinator/coordinator.h"
#include "export_scene.h"
#include "fake_tools.h"

namespace quorble::export_::testing {
namespace {

using coordinator::ExportCoordinator;
using coordinator::ExportOutcome;

class CoordinatorVideoTest : public ExportSceneTest {
 protected:
  FfmpegCapabilities caps(const std::filesystem::path& executable) {
    FfmpegCapabilities c;
    c.executable = executable;
    c.version = "ffmpeg version test";
    c.encoders = {"aac", "libx264"};
    c.decoders = {"png"};
    c.muxers = {"mp4"};
    c.demuxers = {"image2", "wav"};
    return c;
  }
  std::shared_ptr<coordinator::ExportRequest> request(const core::Project& project, bool keep = false) {
    ExportJobConfig config;
    VideoTarget v;
    v.output_path = dir_ / "out" / "clip.mp4";
    v.video_bitrate_mbps = 4;
    v.audio_bitrate_kbps = 128;
    v.keep_intermediates = keep;
    config.target = v;
    config.width = 64;
    config.height = 36;
    config.frames_per_second = 30;
    config.frame_count = 3;
    return std::make_shared<coordinator::ExportRequest>(
        coordinator::ExportRequest::make(project_content_revision(project).value(), 1, config));
  }
  std::vector<std::filesystem::path> published() {
    std::vector<std::filesystem::path> out;
    if (!std::filesystem::exists(dir_ / "out")) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "out")) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(CoordinatorVideoTest, AFailingEncoderFailsTheStageWithItsOutputAndLeavesNothing) {
  const auto tool = write_script(dir_ / "bin", "ffmpeg", "echo 'Unknown encoder' >&2\nexit 1");
  auto project = scene(64, 36, 30);
  const auto r = request(project);
  const auto outcome = ExportCoordinator::run(std::move(project), r, nullptr, caps(tool));
  const auto* failed = std::get_if<ExportOutcome::Failed>(&outcome.value);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error.code.value, "export.encoder_failed");
  EXPECT_EQ(failed->error.context_value("stage"), "encode");
  EXPECT_EQ(failed->error.context_value("backend"), "Ffmpeg");
  ASSERT_FALSE(failed->error.sources().empty());
  EXPECT_EQ(failed->error.sources()[0], "ffmpeg video encoding failed with status exit status: 1: Unknown encoder");
  // The staging directory went with the failure.
  EXPECT_TRUE(published().empty());
}

TEST_F(CoordinatorVideoTest, CancellingDuringTheEncodeCancelsTheJob) {
  const auto tool = write_script(dir_ / "bin", "ffmpeg", "exec sleep 30");
  auto project = scene(64, 36, 30);
  const auto r = request(project);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    r->cancel->store(true);
  });
  const auto start = std::chrono::steady_clock::now();
  const auto outcome = ExportCoordinator::run(std::move(project), r, nullptr, caps(tool));
  canceller.join();
  EXPECT_TRUE(std::holds_alternative<ExportOutcome::Cancelled>(outcome.value));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(published().empty());
}

TEST_F(CoordinatorVideoTest, KeepingIntermediatesPublishesFramesAndAudioBesideTheVideo) {
  // The stand-in writes its last argument (the output, handed over as a
  // "file:" path); the stand-in ffprobe describes a matching file.
  const auto bin = dir_ / "bin";
  const auto tool = write_script(bin, "ffmpeg", "for last; do :; done\necho video > \"${last#file:}\"");
  write_script(bin, "ffprobe",
               "echo '{\"streams\":[{\"codec_type\":\"video\",\"width\":64,\"height\":36},{\"codec_type\":\"audio\"}],"
               "\"format\":{\"format_name\":\"mov,mp4\",\"duration\":\"0.1\"}}'");
  const PathPrefix path(bin);
  for (const bool keep : {false, true}) {
    std::filesystem::remove_all(dir_ / "out");
    auto project = scene(64, 36, 30);
    const auto r = request(project, keep);
    const auto outcome = ExportCoordinator::run(std::move(project), r, nullptr, caps(tool));
    const auto* failed = std::get_if<ExportOutcome::Failed>(&outcome.value);
    ASSERT_FALSE(failed) << failed->error.debug_text(true);
    if (keep)
      EXPECT_EQ(published(), (std::vector<std::filesystem::path>{"clip.mp4", "clip_00000.png", "clip_00001.png",
                                                                 "clip_00002.png", "clip_audio.wav"}));
    else
      EXPECT_EQ(published(), std::vector<std::filesystem::path>{"clip.mp4"});
  }
}

}  // namespace
}  // namespace quorble::export_::testing
