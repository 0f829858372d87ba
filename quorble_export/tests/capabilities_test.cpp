#include <gtest/gtest.h>

#include "export/capabilities.h"

namespace quorble::export_ {
namespace {

const char* kEncoders = R"(Encoders:
 V..... = Video
 A..... = Audio
 ------
 V....D libx264              libx264 H.264 / AVC / MPEG-4 AVC (codec h264)
 V....D libaom-av1           libaom AV1 (codec av1)
 V....D librav1e             librav1e AV1 (codec av1)
 VF.... ffv1                 FFmpeg video codec #1
 V....D mjpeg                MJPEG (Motion JPEG)
 A....D aac                  AAC (Advanced Audio Coding)
 A....D pcm_s16le            PCM signed 16-bit little-endian
 S..... ass                  ASS (Advanced SubStation Alpha) subtitle
 X..... odd                  not a kind we read
 V.. short                   flags too short
)";

const char* kDemuxers = R"(File formats:
 D. = Demuxing supported
 .E = Muxing supported
 --
 D  image2          image2 sequence
 D  mov,mp4,m4a,3gp,3g2,mj2 QuickTime / MOV
 D  wav             WAV / WAVE (Waveform Audio)
 Dd lower           a lower-case flag
)";

const char* kMuxers = R"(File formats:
  E avi             AVI (Audio Video Interleaved)
  E matroska        Matroska
  E mp4             MP4 (MPEG-4 Part 14)
  E mov             QuickTime / MOV
)";

TEST(FfmpegCapabilitiesTest, CodecListsKeepTheNamesOfKindLines) {
  const auto names = parse_ffmpeg_codec_names(kEncoders);
  const std::set<std::string> want = {"aac", "ass", "ffv1", "libaom-av1", "librav1e", "libx264", "mjpeg", "pcm_s16le"};
  EXPECT_EQ(names, want);
}

TEST(FfmpegCapabilitiesTest, FormatListsSplitCommaSeparatedNames) {
  const auto names = parse_ffmpeg_format_names(kDemuxers);
  const std::set<std::string> want = {"3g2", "3gp", "image2", "m4a", "mj2", "mov", "mp4", "wav"};
  EXPECT_EQ(names, want);
  EXPECT_EQ(parse_ffmpeg_format_names("  E mp4  x\r\n"), std::set<std::string>{"mp4"});
}

FfmpegCapabilities probed(std::map<std::string, tl::expected<std::string, std::string>> outputs) {
  return probe_ffmpeg_capabilities("/opt/ffmpeg", [&](const std::filesystem::path&, std::string_view arg) {
    const auto it = outputs.find(std::string(arg));
    return it == outputs.end() ? tl::expected<std::string, std::string>(tl::unexpect, "missing") : it->second;
  });
}

std::map<std::string, tl::expected<std::string, std::string>> full_outputs() {
  return {{"-version", "ffmpeg version 5.1.6\r\nbuilt with gcc"},
          {"-encoders", kEncoders},
          {"-decoders", " V....D png   PNG\n"},
          {"-muxers", kMuxers},
          {"-demuxers", kDemuxers}};
}

TEST(FfmpegCapabilitiesTest, ProbeReadsVersionAndSets) {
  const auto caps = probed(full_outputs());
  EXPECT_EQ(caps.version, "ffmpeg version 5.1.6");
  EXPECT_FALSE(caps.probe_error);
  // libaom-av1 comes before librav1e.
  EXPECT_EQ(caps.av1_encoder(), "libaom-av1");
  // H.264 (libx264), AV1, FFV1, Motion JPEG; no libx265 and no prores_ks.
  const bool want[kVideoFormatCount] = {true, false, false, false, true, true, true};
  for (std::uint8_t f = 0; f < kVideoFormatCount; ++f) EXPECT_EQ(caps.supports_format(f), want[f]) << int(f);
  EXPECT_EQ(caps.encoder_for_format(0), "libx264");
  EXPECT_EQ(caps.encoder_for_format(5), "ffv1");
  EXPECT_EQ(caps.encoder_for_format(1), std::nullopt);
}

TEST(FfmpegCapabilitiesTest, MissingInputsDisableEveryFormat) {
  for (const char* run : {"-decoders", "-demuxers"}) {
    auto outputs = full_outputs();
    outputs.erase(run);
    const auto caps = probed(outputs);
    EXPECT_FALSE(caps.probe_error) << run;
    for (std::uint8_t f = 0; f < kVideoFormatCount; ++f) EXPECT_FALSE(caps.supports_format(f)) << run;
  }
}

TEST(FfmpegCapabilitiesTest, AStartFailureIsTheProbeErrorAndTheDialogsText) {
  auto outputs = full_outputs();
  outputs["-version"] = tl::unexpected(std::string("/opt/ffmpeg could not be started: No such file or directory"));
  const auto caps = probed(outputs);
  EXPECT_EQ(caps.probe_error, "/opt/ffmpeg could not be started: No such file or directory");
  EXPECT_TRUE(caps.encoders.empty() && caps.decoders.empty() && caps.muxers.empty() && caps.demuxers.empty());
  for (std::uint8_t f = 0; f < kVideoFormatCount; ++f) {
    EXPECT_FALSE(caps.supports_format(f));
    const auto r = resolve_video_backend(caps, f);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), *caps.probe_error);
  }
}

TEST(FfmpegCapabilitiesTest, NoAv1EncoderShowsTheMissingEncoderText) {
  auto outputs = full_outputs();
  outputs["-encoders"] = " A....D aac x\n A....D pcm_s16le x\n V....D ffv1 x\n";
  const auto caps = probed(outputs);
  EXPECT_FALSE(caps.supports_format(4));
  EXPECT_TRUE(caps.supports_format(5));
  EXPECT_EQ(resolve_video_backend(caps, 4).error(), "同梱FFmpegに必要なencoderまたはmuxerがありません");
  EXPECT_EQ(resolve_video_backend(caps, 5).value(), VideoBackend::Ffmpeg);
}

TEST(ExportCapabilityRegistryTest, BackendForWalksTheListAndNamesTheFormat) {
  const auto caps = probed(full_outputs());
  const auto registry = coordinator::ExportCapabilityRegistry::detect(caps);
  EXPECT_FALSE(registry.avfoundation_available);
  EXPECT_EQ(registry.backend_for(0).value(), VideoBackend::Ffmpeg);
  const auto hevc = registry.backend_for(1);
  ASSERT_FALSE(hevc);
  EXPECT_EQ(hevc.error().code.value, "export.backend_unavailable");
  EXPECT_EQ(hevc.error().context_value("format_id"), "video.mp4_hevc");
  // Beyond the table: the last row.
  EXPECT_EQ(registry.backend_for(200).value(), VideoBackend::Ffmpeg);
  const auto empty = registry.backend_for(4, {});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().context_value("format_id"), "video.mp4_av1");
  coordinator::ExportCapabilityRegistry with_platform = registry;
  with_platform.avfoundation_available = true;
  EXPECT_EQ(with_platform.backend_for(1).value(), VideoBackend::AvFoundation);
}

}  // namespace
}  // namespace quorble::export_
