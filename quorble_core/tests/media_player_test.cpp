#include "core/video/streaming_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/media/child_process.h"
#include "core/media/fingerprint.h"
#include "core/video/frame_extract.h"
#include "core/video/native_reader.h"
#include "core/video/proxy/proxy_cache.h"
#include "media_fixture.h"

namespace quorble::core {
namespace {

using namespace std::chrono_literals;
using testing::GeneratedMedia;

const GeneratedMedia& media_player_media() {
  const GeneratedMedia& m = GeneratedMedia::get();
  if (!m.ok) ADD_FAILURE() << "test media could not be made";
  return m;
}

// Polls like the renderer until the request's frame is decoded.
VideoFrameBytes wait_for(StreamingVideoPlayer& player, const MediaDecodeRequest& request) {
  for (int i = 0; i < 1000; ++i) {
    if (auto frame = player.get_or_load_request_frame(request)) return frame;
    std::this_thread::sleep_for(10ms);
  }
  return nullptr;
}

double media_player_mean_abs_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 255.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / static_cast<double>(a.size());
}

TEST(StreamingVideoPlayer, BufferSizesFollowTheFrameSize) {
  struct Case {
    std::uint32_t w, h;
    std::size_t capacity, look_ahead;
  };
  for (const Case& c : {Case{1920, 1080, 16, 8}, Case{3840, 2160, 4, 2}, Case{8192, 8192, 3, 1},
                        Case{320, 240, 30, 8}, Case{0, 0, 30, 8}}) {
    EXPECT_EQ(video_frame_capacity(c.w, c.h), c.capacity) << c.w;
    EXPECT_EQ(video_look_ahead(c.capacity), c.look_ahead) << c.w;
  }
}

TEST(StreamingVideoPlayer, DecodeSizeFollowsTheProxyResolution) {
  const ProxyConfig before = get_proxy_config();
  using P = std::pair<std::uint32_t, std::uint32_t>;
  set_proxy_config(true, ProxyResolution::HalfHD);
  EXPECT_EQ(video_decode_size(3840, 2160), P(1280, 720));
  set_proxy_config(true, ProxyResolution::LowRes);
  EXPECT_EQ(video_decode_size(1080, 1920), P(360, 640));
  set_proxy_config(false, ProxyResolution::LowRes);
  EXPECT_EQ(video_decode_size(3840, 2160), P(3840, 2160));
  // Never beyond the largest texture side.
  EXPECT_EQ(video_decode_size(20000, 10000), P(8192, 4096));
  set_proxy_config(before.enabled, before.resolution);
}

TEST(StreamingVideoPlayer, GapsShowTheEarlierPictureAndTheWindowIsBounded) {
  auto frame = [](std::uint8_t v) {
    return std::make_shared<const std::vector<std::uint8_t>>(1, v);
  };
  std::map<std::uint64_t, VideoFrameBytes> frames;
  const auto a = frame(1), b = frame(2);
  insert_decoded_frame(frames, std::nullopt, 5, a, 5, 30);
  // The next sample starts two indices later: index 6 keeps showing 5.
  insert_decoded_frame(frames, std::pair(std::uint64_t{5}, a), 7, b, 6, 30);
  EXPECT_EQ(frames.at(6), a);
  EXPECT_EQ(frames.at(7), b);

  // The first frame after opening stands for the samples from the wanted one.
  std::map<std::uint64_t, VideoFrameBytes> opened;
  insert_decoded_frame(opened, std::nullopt, 12, a, 10, 30);
  EXPECT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened.at(10), a);

  // Entries farther than the capacity from the wanted index go.
  std::map<std::uint64_t, VideoFrameBytes> window{{0, a}, {3, a}, {50, a}};
  insert_decoded_frame(window, std::nullopt, 4, b, 4, 3);
  EXPECT_EQ(window.size(), 2u);
  EXPECT_TRUE(window.contains(3) && window.contains(4));
}

TEST(StreamingVideoPlayer, DecodesTheRequestedSampleAheadOfThePlayhead) {
  const auto& m = media_player_media();
  const auto identity = MediaSourceFingerprint::read(m.h264)->identity_hash();
  auto player = StreamingVideoPlayer::new_for_asset(m.h264, 3, 1, identity);
  ASSERT_TRUE(player) << player.error().full_text();
  StreamingVideoPlayer& p = **player;
  EXPECT_EQ(p.width(), 320u);
  EXPECT_EQ(p.height(), 240u);
  EXPECT_DOUBLE_EQ(p.frame_rate(), 25.0);

  const auto request = p.request_frame(MediaTextureKey{3, 1, identity, 30, 1'200'000}, 1.2);
  const auto frame = wait_for(p, request);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size(), 320u * 240u * 4u);
  auto reference = NativeVideoReader::open(m.h264, 320, 240, 1.2, 25.0)->next_frame();
  EXPECT_LT(media_player_mean_abs_difference(*frame, (*reference)->rgba), 0.5);
  EXPECT_FALSE(p.last_decode_failure());

  // Later samples follow without a seek.
  const auto next = p.request_frame(MediaTextureKey{3, 1, identity, 33, 1'320'000}, 1.32);
  EXPECT_TRUE(wait_for(p, next));

  // A request stops being current as soon as another is posted.
  const MediaTextureKey key{3, 1, identity, 31, 1'240'000};
  const auto first = p.request_frame(key, 1.24);
  const auto second = p.request_frame(key, 1.24);
  EXPECT_FALSE(p.request_is_current(first));
  EXPECT_TRUE(p.request_is_current(second));
  EXPECT_FALSE(p.get_or_load_request_frame(first));
  EXPECT_TRUE(wait_for(p, second));
  EXPECT_FALSE(p.decode_failure_for_request(first));
}

// The fallback decoder: the ffmpeg executable writing raw frames into a
// pipe, one per frame interval from the start time.
TEST(StreamingVideoPlayer, TheFfmpegPipeDeliversTheSameFrames) {
  const auto& m = media_player_media();
  const auto args = ffmpeg_compatibility_arguments(m.h264, 0.8, 320, 240, 25.0);
  EXPECT_EQ(args[4], "-ss");
  EXPECT_EQ(args[5], "0.800");
  EXPECT_EQ(args[7], "file:" + m.h264.string());
  EXPECT_EQ(args[11], "320x240");
  EXPECT_EQ(args[21], "25.000000000000");
  auto child = ChildProcess::spawn("ffmpeg", args,
                                   ChildOptions{ChildInput::Null, ChildOutput::Pipe,
                                                ChildOutput::Discard});
  ASSERT_TRUE(child);
  std::vector<std::uint8_t> frame(320 * 240 * 4);
  for (const double t : {0.8, 0.84}) {
    ASSERT_TRUE(child->read_stdout_exact(std::as_writable_bytes(std::span(frame))));
    auto reference = NativeVideoReader::open(m.h264, 320, 240, t, 25.0)->next_frame();
    EXPECT_LT(media_player_mean_abs_difference(frame, (*reference)->rgba), 2.0) << t;
  }
  child->kill_and_wait();
}

TEST(StreamingVideoPlayer, AProbeErrorIsReturnedAndNothingStarts) {
  const auto& m = media_player_media();
  const auto player = StreamingVideoPlayer::new_for_asset(m.dir / "missing.mp4", 1, 1, 0);
  ASSERT_FALSE(player);
  EXPECT_TRUE(player.error().message.starts_with("AVFoundation probe failed ("));
}

TEST(StreamingVideoPlayer, AReadyProxyIsDecodedInsteadOfTheSource) {
  const auto& m = media_player_media();
  const ProxyConfig before = get_proxy_config();
  set_proxy_config(true, ProxyResolution::FullHD);
  const auto source = m.dir / "proxied.mp4";
  std::filesystem::copy_file(m.h264, source, std::filesystem::copy_options::overwrite_existing);
  // A finished proxy in the cache folder: solid red, so its frames are
  // told apart from the source's.
  const auto dir = get_media_cache_dir(source, ProxyResolution::FullHD);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(GeneratedMedia::ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25:duration=2",
                                      "-c:v", "prores_ks", "-profile:v", "0", (dir / "proxy.mov").string()}));
  std::ofstream(dir / "complete") << "proxy-v6\n0\nFullHD\n";
  ASSERT_EQ(check_media_cache(source), dir / "proxy.mov");

  auto player = StreamingVideoPlayer::new_for_asset(source, 1, 1, 0);
  ASSERT_TRUE(player);
  const auto request = (*player)->request_frame(MediaTextureKey{1, 1, 0, 5, 200'000}, 0.2);
  const auto frame = wait_for(**player, request);
  ASSERT_TRUE(frame);
  EXPECT_GT((*frame)[0], 240);
  EXPECT_LT((*frame)[1], 15);

  // Single frames come from the proxy too, at the source's size.
  const auto still = extract_frame_at(source, 0.2);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->width, 320u);
  EXPECT_GT(still->pixels[0], 240);
  set_proxy_config(before.enabled, before.resolution);
}

TEST(FrameExtraction, FramesAndThumbnails) {
  const auto& m = media_player_media();
  const auto frame = extract_frame_at(m.h264, 1.0);
  ASSERT_TRUE(frame) << frame.error().full_text();
  EXPECT_EQ(frame->width, 320u);
  EXPECT_EQ(frame->height, 240u);
  EXPECT_EQ(frame->pixels.size(), 320u * 240u * 4u);

  const auto thumb = extract_thumbnail(m.h264, 256, 1.0);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width, 256u);
  EXPECT_EQ(thumb->height, 192u);

  // Past the end: neither decoder has a frame there.
  const auto past = extract_frame_at(m.h264, 60.0);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message,
            "AVFoundation frame decode failed: AVFoundation returned no frame at the requested time");
  ASSERT_FALSE(past.error().causes.empty());
  EXPECT_EQ(past.error().causes[0], "ffmpeg frame fallback returned 0 bytes; expected 307200");
}

TEST(FrameExtraction, ThumbnailSizes) {
  using P = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(thumbnail_size(1920, 1080, 256), P(256, 144));
  EXPECT_EQ(thumbnail_size(100, 50, 256), P(100, 50));
  EXPECT_EQ(thumbnail_size(4000, 3, 256), P(256, 1));
  RgbaImage grey{4, 4, std::vector<std::uint8_t>(64, 128)};
  const RgbaImage small = resize_triangle(grey, 2, 2);
  EXPECT_EQ(small.pixels, std::vector<std::uint8_t>(16, 128));
}

}  // namespace
}  // namespace quorble::core
