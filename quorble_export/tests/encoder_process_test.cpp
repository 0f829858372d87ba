#include "export/encoder/encoder.h"
#include "export/encoder/verify.h"
#include "export_scene.h"
#include "fake_tools.h"

namespace quorble::export_::testing {
namespace {

// Capabilities naming a stand-in executable that offers everything.
FfmpegCapabilities fake_caps(const std::filesystem::path& executable) {
  FfmpegCapabilities caps;
  caps.executable = executable;
  caps.version = "ffmpeg version test";
  caps.encoders = {"aac", "ffv1", "libx264", "mjpeg", "pcm_s16le"};
  caps.decoders = {"png"};
  caps.muxers = {"avi", "matroska", "mp4"};
  caps.demuxers = {"image2", "wav"};
  return caps;
}

class EncoderProcessTest : public ExportSceneTest {
 protected:
  coordinator::ExportPlan plan(std::uint8_t format = 6) {
    coordinator::ExportPlan p;
    coordinator::PlanVideo v;
    v.format_index = format;
    v.video_bitrate_mbps = 16;
    v.audio_bitrate_kbps = 192;
    p.target = v;
    p.width = 64;
    p.height = 32;
    p.frames_per_second = 30;
    p.end_frame = 30;
    p.has_audio = true;
    p.encode_timeout = std::chrono::seconds(20);
    p.verify_timeout = std::chrono::seconds(20);
    return p;
  }
  tl::expected<void, ExportError> encode(const coordinator::ExportPlan& p, const FfmpegCapabilities& caps,
                                         VideoBackend backend = VideoBackend::Ffmpeg) {
    const auto audio = dir_ / "a.wav";
    const auto out = dir_ / "out.avi";
    const encoder::EncodeRequest request{dir_, "clip", audio, out, p, cancel_};
    return encoder::SelectedEncoderBackend(backend).encode(request, caps);
  }
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(EncoderProcessTest, AFailedEncodeCarriesItsStatusAndStandardError) {
  const auto tool = write_script(dir_ / "bin", "ffmpeg", "echo '  no frames found  ' >&2\nexit 3");
  const auto r = encode(plan(), fake_caps(tool));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "ffmpeg video encoding failed with status exit status: 3: no frames found");
  const auto quiet = write_script(dir_ / "bin", "quiet", "exit 1");
  const auto q = encode(plan(), fake_caps(quiet));
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error().text(), "ffmpeg video encoding failed with status exit status: 1: ");
}

TEST_F(EncoderProcessTest, TheChildGetsOnlyItsArgumentsAndNoStandardInput) {
  const auto record = dir_ / "args.txt";
  const auto tool = write_script(dir_ / "bin", "ffmpeg",
                                 "for a in \"$@\"; do echo \"$a\"; done > '" + record.string() +
                                     "'\nif read line; then echo stdin >> '" + record.string() + "'; fi\nexit 0");
  ASSERT_TRUE(encode(plan(), fake_caps(tool)));
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto cancel = std::make_shared<std::atomic<bool>>(false);
  const auto audio = dir_ / "a.wav";
  const auto out = dir_ / "out.avi";
  const auto p = plan();
  EXPECT_EQ(lines, encoder::ffmpeg_encode_arguments({dir_, "clip", audio, out, p, cancel}, "mjpeg"));
}

TEST_F(EncoderProcessTest, CancelAndTimeOutKillAHangingEncoder) {
  const auto tool = write_script(dir_ / "bin", "ffmpeg", "exec sleep 30");
  cancel_->store(true);
  const auto cancelled = encode(plan(), fake_caps(tool));
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(is_cancelled(cancelled.error()));
  cancel_->store(false);
  auto p = plan();
  p.encode_timeout = std::chrono::milliseconds(100);
  const auto late = encode(p, fake_caps(tool));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().text(), "ffmpeg encoder exceeded its stage timeout");
}

TEST_F(EncoderProcessTest, RefusalsComeBeforeAnyChild) {
  auto p = plan();
  p.target = coordinator::PlanPngSequence{};
  for (const auto backend : {VideoBackend::Ffmpeg, VideoBackend::AvFoundation}) {
    const auto r = encode(p, fake_caps("/nonexistent/ffmpeg"), backend);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "video encoder received a non-video export plan");
  }
  auto none = fake_caps("/nonexistent/ffmpeg");
  none.version.reset();
  EXPECT_EQ(encode(plan(), none).error().text(), "The approved FFmpeg build cannot export the selected format");
  const auto missing = encode(plan(), fake_caps(dir_ / "no-such-ffmpeg"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "Failed to start approved ffmpeg at " + (dir_ / "no-such-ffmpeg").string());
}

TEST_F(EncoderProcessTest, VerificationRunsFfprobeAndChecksItsReport) {
  const auto file = dir_ / "out.avi";
  std::ofstream(file) << "video";
  const auto bin = dir_ / "bin";
  const PathPrefix path(bin);
  write_script(bin, "ffprobe",
               "echo '{\"streams\":[{\"codec_type\":\"video\",\"width\":64,\"height\":32},{\"codec_type\":\"audio\"}],"
               "\"format\":{\"format_name\":\"avi\",\"duration\":\"1.000000\"}}'");
  EXPECT_TRUE(encoder::verify_encoded_artifact(file, plan(), cancel_));
  write_script(bin, "ffprobe", "echo 'Invalid data found' >&2\nexit 1");
  const auto rejected = encoder::verify_encoded_artifact(file, plan(), cancel_);
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().text(), "ffprobe rejected encoded artifact: Invalid data found");
  write_script(bin, "ffprobe", "exec sleep 30");
  auto p = plan();
  p.verify_timeout = std::chrono::milliseconds(100);
  EXPECT_EQ(encoder::verify_encoded_artifact(file, p, cancel_).error().text(),
            "artifact verification exceeded its stage timeout");
  cancel_->store(true);
  EXPECT_TRUE(is_cancelled(encoder::verify_encoded_artifact(file, plan(), cancel_).error()));
}

TEST_F(EncoderProcessTest, VerificationHandsFfprobeTheArtifactAsAWhitelistedFile) {
  // A name ffprobe would otherwise take for an option.
  const auto file = dir_ / "-i";
  std::ofstream(file) << "video";
  const auto record = dir_ / "args.txt";
  const auto bin = dir_ / "bin";
  const PathPrefix path(bin);
  write_script(bin, "ffprobe",
               "for a in \"$@\"; do echo \"$a\"; done > '" + record.string() +
                   "'\necho '{\"streams\":[{\"codec_type\":\"video\",\"width\":64,\"height\":32},"
                   "{\"codec_type\":\"audio\"}],\"format\":{\"format_name\":\"avi\",\"duration\":\"1.0\"}}'");
  ASSERT_TRUE(encoder::verify_encoded_artifact(file, plan(), cancel_));
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"-v", "error", "-show_entries",
                                             "stream=codec_type,width,height:format=format_name,duration", "-of",
                                             "json", "-protocol_whitelist", "file,pipe", "file:" + file.string()}));
}

TEST_F(EncoderProcessTest, AnEmptyArtifactFailsWithoutStartingFfprobe) {
  const auto file = dir_ / "empty.avi";
  std::ofstream{file};
  const auto bin = dir_ / "bin";
  const PathPrefix path(bin);
  write_script(bin, "ffprobe", "touch '" + (dir_ / "ran").string() + "'");
  EXPECT_EQ(encoder::verify_encoded_artifact(file, plan(), cancel_).error().text(), "encoded artifact is empty");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ran"));
}

}  // namespace
}  // namespace quorble::export_::testing
