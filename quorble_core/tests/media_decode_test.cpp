#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/media/child_process.h"
#include "core/media/media_tools.h"
#include "core/video/native_reader.h"
#include "core/video/probe.h"
#include "core/video/proxy/prores.h"
#include "core/video/sample_timestamps.h"
#include "media_fixture.h"

namespace quorble::core {
namespace {

using testing::GeneratedMedia;

const GeneratedMedia& media() {
  const GeneratedMedia& m = GeneratedMedia::get();
  if (!m.ok) ADD_FAILURE() << "test media could not be made";
  return m;
}

// The frame the ffmpeg executable decodes at `time`, as RGBA at w x h.
std::string ffmpeg_frame(const std::filesystem::path& path, double time, int w, int h) {
  const auto out = run_process(
      "ffmpeg", std::vector<std::string>{"-nostdin", "-loglevel", "error", "-ss",
                                         std::to_string(time), "-i", path.string(), "-frames:v",
                                         "1", "-s", std::to_string(w) + "x" + std::to_string(h),
                                         "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
  EXPECT_TRUE(out && out->exit.success());
  return out ? out->stdout_bytes : std::string();
}

double mean_abs_difference(const std::vector<std::uint8_t>& a, const std::string& b) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size() || a.empty()) return 255.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(static_cast<std::uint8_t>(b[i])));
  return sum / static_cast<double>(a.size());
}

TEST(ProbeVideo, GeneratedClips) {
  const auto& m = media();
  struct Case {
    std::filesystem::path path;
    double duration;
    std::uint64_t frames;
  };
  for (const Case& c : {Case{m.h264, 2.0, 50}, Case{m.prores, 1.0, 25}}) {
    const auto meta = probe_video(c.path);
    ASSERT_TRUE(meta) << c.path << ": " << meta.error().full_text();
    EXPECT_EQ(meta->codec, "avfoundation");
    EXPECT_EQ(meta->width, 320u);
    EXPECT_EQ(meta->height, 240u);
    EXPECT_DOUBLE_EQ(meta->frame_rate, 25.0);
    EXPECT_NEAR(meta->duration_secs, c.duration, 0.05);
    EXPECT_EQ(meta->total_frames, c.frames);
    EXPECT_FALSE(meta->has_alpha);
  }
  const auto via_ffprobe = probe_video_via_ffprobe(m.h264);
  ASSERT_TRUE(via_ffprobe) << via_ffprobe.error().full_text();
  EXPECT_EQ(via_ffprobe->codec, "h264");
  EXPECT_EQ(via_ffprobe->total_frames, 50u);

  const auto not_video = probe_video(m.wav);
  ASSERT_FALSE(not_video);
  EXPECT_EQ(not_video.error().message,
            "AVFoundation probe failed (AVFoundation found no video track); ffprobe fallback also "
            "failed");
  ASSERT_FALSE(not_video.error().causes.empty());
  EXPECT_EQ(not_video.error().causes[0], "動画ストリームが見つかりません");
}

TEST(ProbeVideo, AVariableRateClipGetsItsSampleTimes) {
  const auto& m = media();
  ASSERT_TRUE(probe_video(m.vfr));
  const auto list = video_sample_timestamps(m.vfr);
  // 10 frames in the first half second, then every other frame.
  ASSERT_GE(list->size(), 20u);
  EXPECT_TRUE(std::is_sorted(list->begin(), list->end()));
  EXPECT_NEAR((*list)[11] - (*list)[10], 0.1, 1e-3);
}

TEST(NativeVideoReader, FramesMatchTheFfmpegExecutable) {
  const auto& m = media();
  for (const auto& path : {m.h264, m.prores}) {
    auto reader = NativeVideoReader::open(path, 320, 240, 0.6, 25.0);
    ASSERT_TRUE(reader) << reader.error().full_text();
    auto frame = reader->next_frame();
    ASSERT_TRUE(frame && *frame);
    EXPECT_EQ((*frame)->index, 15u);
    EXPECT_NEAR((*frame)->presentation_time, 0.6, 1e-6);
    EXPECT_LT(mean_abs_difference((*frame)->rgba, ffmpeg_frame(path, 0.6, 320, 240)), 2.0) << path;
    // Then every following frame in order.
    for (std::uint64_t i = 16; i < 20; ++i) {
      auto next = reader->next_frame();
      ASSERT_TRUE(next && *next);
      EXPECT_EQ((*next)->index, i);
    }
  }
}

// The largest mean difference of one pixel column between two RGBA
// frames of width w, over its rows and channels.
double worst_column_difference(const std::vector<std::uint8_t>& a, const std::string& b, std::size_t w) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size() || a.empty() || w == 0) return 255.0;
  const std::size_t rows = a.size() / (w * 4);
  double worst = 0.0;
  for (std::size_t x = 0; x < w; ++x) {
    double sum = 0.0;
    for (std::size_t y = 0; y < rows; ++y)
      for (std::size_t c = 0; c < 4; ++c) {
        const std::size_t i = (y * w + x) * 4 + c;
        sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(static_cast<std::uint8_t>(b[i])));
      }
    worst = std::max(worst, sum / static_cast<double>(rows * 4));
  }
  return worst;
}

// Output rows that are not a whole number of the scaler's pixel blocks (a
// width not a multiple of 16) come out whole: every column matches the
// ffmpeg executable's decode, the last ones included.
TEST(NativeVideoReader, EveryColumnOfAnyWidthIsDecoded) {
  const auto& m = media();
  const std::filesystem::path wide = m.dir / "wide.mp4";
  ASSERT_TRUE(GeneratedMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=854x480:rate=25:duration=0.2",
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p", wide.string()}));
  struct Case {
    std::uint32_t width, height;
  };
  for (const Case c : {Case{854, 480}, Case{427, 240}, Case{330, 186}, Case{320, 180}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    auto reader = NativeVideoReader::open(wide, c.width, c.height, 0.0, 25.0);
    ASSERT_TRUE(reader) << reader.error().full_text();
    auto frame = reader->next_frame();
    ASSERT_TRUE(frame && *frame);
    const auto theirs = run_process(
        "ffmpeg", std::vector<std::string>{"-nostdin", "-loglevel", "error", "-i", wide.string(), "-frames:v", "1",
                                           "-vf",
                                           "scale=" + std::to_string(c.width) + ":" + std::to_string(c.height) +
                                               ":flags=bilinear",
                                           "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    ASSERT_TRUE(theirs && theirs->exit.success());
    EXPECT_LT(worst_column_difference((*frame)->rgba, theirs->stdout_bytes, c.width), 8.0);
  }
}

TEST(NativeVideoReader, ScalesStartsAtZeroForNegativeTimesAndEndsCleanly) {
  const auto& m = media();
  auto reader = NativeVideoReader::open(m.h264, 160, 120, -1.0, 25.0);
  ASSERT_TRUE(reader);
  auto first = reader->next_frame();
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->index, 0u);
  EXPECT_EQ((*first)->width, 160u);
  EXPECT_EQ((*first)->rgba.size(), 160u * 120u * 4u);
  EXPECT_LT(mean_abs_difference((*first)->rgba, ffmpeg_frame(m.h264, 0.0, 160, 120)), 3.0);

  auto past = NativeVideoReader::open(m.h264, 160, 120, 30.0, 25.0);
  ASSERT_TRUE(past);
  auto none = past->next_frame();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  auto last = NativeVideoReader::open(m.h264, 160, 120, 1.97, 25.0);
  ASSERT_TRUE(last);
  auto tail = last->next_frame();
  ASSERT_TRUE(tail && *tail);
  EXPECT_EQ((*tail)->index, 49u);
  auto end = last->next_frame();
  ASSERT_TRUE(end);
  EXPECT_FALSE(*end);
}

TEST(BoundFrameSize, KeepsAspectAndEvenSides) {
  using P = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(bound_frame_size(3840, 2160, 1280), P(1280, 720));
  EXPECT_EQ(bound_frame_size(1080, 1920, 640), P(360, 640));
  EXPECT_EQ(bound_frame_size(1921, 1081, 1920), P(1920, 1080));
  EXPECT_EQ(bound_frame_size(4000, 3001, 640), P(640, 480));
  EXPECT_EQ(bound_frame_size(1279, 719, 1280), P(1279, 719));
  EXPECT_EQ(bound_frame_size(16000, 9000, kMaxDecodedSide), P(8192, 4608));
}

// Media paths from projects, packages and scripts are files and nothing
// else: names that look like options, protocols or URLs are opened as the
// files they name.
TEST(MediaPaths, NamesThatLookLikeOptionsOrUrlsAreFiles) {
  const auto& m = media();
  const auto dir = m.dir / "tricky";
  std::filesystem::create_directories(dir / "http:" / "");
  const std::vector<std::filesystem::path> names{
      dir / "-i", dir / "concat:clip.mp4|clip.mp4", dir / "subfile,,0,100,:clip.mp4",
      dir / "http:" / "x.mp4", dir / "pipe:0"};
  for (const auto& name : names) std::filesystem::copy_file(m.h264, name);

  for (const auto& name : names) {
    const auto native = probe_video_native(name);
    ASSERT_TRUE(native) << name << ": " << native.error().full_text();
    EXPECT_EQ(native->width, 320u) << name;
    const auto ff = probe_video_via_ffprobe(name);
    ASSERT_TRUE(ff) << name << ": " << ff.error().full_text();
    EXPECT_EQ(ff->codec, "h264") << name;
    auto reader = NativeVideoReader::open(name, 32, 24, 0.0, 25.0);
    ASSERT_TRUE(reader) << name;
    EXPECT_TRUE(reader->next_frame().value().has_value());
  }

  // Relative names are made absolute against the working folder.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const auto relative = probe_video_via_ffprobe("-i");
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(relative) << relative.error().full_text();
  EXPECT_EQ(media_path_argument("/a/./b/../c"), "file:/a/c");

  // A URL that names no file is never fetched: it fails as a missing file.
  for (const char* url : {"http://127.0.0.1:9/x.mp4", "concat:/etc/passwd|/etc/hosts",
                          "subfile,,0,10,:/etc/passwd"}) {
    EXPECT_FALSE(probe_video_native(url)) << url;
    EXPECT_FALSE(probe_video_via_ffprobe(url)) << url;
  }
}

TEST(MediaArguments, EveryInputIsWhitelistedAndEveryPathGoesInAsAFile) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  MediaArguments ffmpeg(MediaTool::Ffmpeg);
  ffmpeg.add({"-y"}).input("/in/a_%05d.png", {"-framerate", "25"}).input("-i").add({"-c:v", "mjpeg"}).output("/out/x.mov");
  MediaArguments ffprobe(MediaTool::Ffprobe);
  ffprobe.add({"-v", "error"}).input("http://host/x.mp4");
  const struct {
    const char* name;
    std::vector<std::string> got;
    std::vector<std::string> want;
  } cases[] = {
      {"ffmpeg",
       std::move(ffmpeg).take(),
       {"-y", "-protocol_whitelist", "file,pipe", "-framerate", "25", "-i", "file:/in/a_%05d.png",
        "-protocol_whitelist", "file,pipe", "-i", "file:" + (cwd / "-i").string(), "-c:v", "mjpeg",
        "file:/out/x.mov"}},
      {"ffprobe",
       std::move(ffprobe).take(),
       {"-v", "error", "-protocol_whitelist", "file,pipe", "file:" + (cwd / "http:/host/x.mp4").string()}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(ProresConversion, ASourceWithoutVideoSaysSo) {
  const auto& m = media();
  const auto out = m.dir / "no_video.mov";
  const auto converted = export_prores(m.wav, out, 64, 48);
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error().message, kNoVideoTrack);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(DamagedMedia, TruncatedOrBitFlippedFilesGiveErrorsOrFramesNeverACrash) {
  const auto& m = media();
  int copy = 0;
  for (const auto& source : {m.h264, m.prores}) {
    for (const double keep : {0.02, 0.3, 0.7}) {
      for (const std::size_t stride : {std::size_t{0}, std::size_t{97}, std::size_t{4001}}) {
        const auto path = GeneratedMedia::damaged_copy(
            source, m.dir / ("damaged" + std::to_string(copy++) + source.extension().string()),
            keep, stride);
        (void)probe_video(path);
        auto reader = NativeVideoReader::open(path, 64, 48, 0.0, 25.0);
        if (!reader) continue;
        for (int i = 0; i < 100; ++i) {
          auto frame = reader->next_frame();
          if (!frame || !*frame) break;
          EXPECT_EQ((*frame)->rgba.size(), 64u * 48u * 4u);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorble::core
