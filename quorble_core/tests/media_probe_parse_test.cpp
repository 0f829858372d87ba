#include "core/video/probe.h"
#include "core/video/sample_timestamps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorble::core {
namespace {

TEST(ParseFrameRate, Table) {
  struct Case {
    const char* text;
    double want;
  };
  const Case cases[] = {
      {"30000/1001", 30000.0 / 1001.0}, {"0/1", 0.0},  {"0/0", 30.0},   {"25", 25.0},
      {"abc", 30.0},                    {"24/x", 24.0}, {"x/2", 15.0},   {"30/-1", 30.0},
      {"1e1", 10.0},                    {" 25", 30.0},  {"25/1 ", 25.0}, {"0x10", 30.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(parse_frame_rate(c.text), c.want) << c.text;
  EXPECT_TRUE(std::isinf(parse_frame_rate("INF")));
  EXPECT_TRUE(std::isnan(parse_frame_rate("nan")));
}

TEST(PixelFormatHasAlpha, Table) {
  for (const char* yes : {"yuva420p", "RGBA64LE", "gbrap12le", "pal8", "ya8", "argb", "vuya"})
    EXPECT_TRUE(pixel_format_has_alpha(yes)) << yes;
  for (const char* no : {"yuv420p", "gbrp", "ya16", "", "rgb24", "nv12"})
    EXPECT_FALSE(pixel_format_has_alpha(no)) << no;
}

std::string stream_doc(const std::string& stream_members, const std::string& format = "{}") {
  return R"({"streams":[{"codec_type":"audio","codec_name":"aac"},{"codec_type":"video",)" +
         stream_members + R"(}],"format":)" + format + "}";
}

TEST(ParseFfprobeVideo, ReadsTheFirstVideoStream) {
  const auto got = parse_ffprobe_video_output(stream_doc(
      R"("codec_name":"h264","width":1920,"height":1080,"avg_frame_rate":"30000/1001",)"
      R"("r_frame_rate":"30000/1001","duration":"10.010000","nb_frames":"300","pix_fmt":"yuv420p")"));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->metadata.codec, "h264");
  EXPECT_EQ(got->metadata.width, 1920u);
  EXPECT_EQ(got->metadata.height, 1080u);
  EXPECT_DOUBLE_EQ(got->metadata.frame_rate, 30000.0 / 1001.0);
  EXPECT_DOUBLE_EQ(got->metadata.duration_secs, 10.01);
  EXPECT_EQ(got->metadata.total_frames, 300u);
  EXPECT_FALSE(got->metadata.has_alpha);
  EXPECT_FALSE(got->variable_rate);
}

TEST(ParseFfprobeVideo, RatesDurationsCountsAndAlphaTakeTheirDefaults) {
  struct Case {
    std::string members;
    std::string format;
    double rate;
    bool variable;
    double duration;
    std::uint64_t frames;
    bool alpha;
  };
  const Case cases[] = {
      {R"("avg_frame_rate":"0/1","r_frame_rate":"24/1")", "{}", 24.0, false, 0.0, 0, false},
      {R"("avg_frame_rate":"0/0","r_frame_rate":"24/1")", "{}", 30.0, true, 0.0, 0, false},
      {R"("codec_name":"vp9")", "{}", 30.0, false, 0.0, 0, false},
      {R"("r_frame_rate":"0/1")", "{}", 0.0, false, 0.0, 0, false},
      {R"("avg_frame_rate":"25/1","r_frame_rate":"50/1")", "{}", 25.0, true, 0.0, 0, false},
      {R"("avg_frame_rate":"30000/1001","r_frame_rate":"2997/100")", "{}", 30000.0 / 1001.0, false,
       0.0, 0, false},
      {R"("avg_frame_rate":"25/1","duration":"N/A")", R"({"duration":"12.5"})", 25.0, false, 12.5,
       313, false},
      // Numbers where strings belong count as missing.
      {R"("avg_frame_rate":25,"duration":4.0,"nb_frames":100)", "{}", 30.0, false, 0.0, 0, false},
      {R"("pix_fmt":"yuv420p","tags":{"alpha_mode":"1"})", "{}", 30.0, false, 0.0, 0, true},
      {R"("pix_fmt":"yuva420p")", "{}", 30.0, false, 0.0, 0, true},
      // Non-finite and negative values never come out.
      {R"("avg_frame_rate":"inf","r_frame_rate":"inf","duration":"nan")", "{}", 30.0, false, 0.0,
       0, false},
      {R"("avg_frame_rate":"25/1","duration":"-4","width":-3,"height":"7")", "{}", 25.0, false, 0.0,
       0, false},
  };
  for (const Case& c : cases) {
    const auto got = parse_ffprobe_video_output(stream_doc(c.members, c.format));
    ASSERT_TRUE(got) << c.members;
    const VideoMetadata& m = got->metadata;
    EXPECT_DOUBLE_EQ(m.frame_rate, c.rate) << c.members;
    EXPECT_EQ(got->variable_rate, c.variable) << c.members;
    EXPECT_DOUBLE_EQ(m.duration_secs, c.duration) << c.members;
    EXPECT_EQ(m.total_frames, c.frames) << c.members;
    EXPECT_EQ(m.has_alpha, c.alpha) << c.members;
    EXPECT_TRUE(std::isfinite(m.frame_rate) && std::isfinite(m.duration_secs));
    EXPECT_EQ(m.width, 0u) << c.members;
  }
}

TEST(ParseFfprobeVideo, Failures) {
  struct Case {
    std::string output;
    const char* message;
  };
  const Case cases[] = {
      {"\xff\xfe", "ffprobe の出力をUTF-8として解析できません"},
      {"{not json", "ffprobe のJSON出力を解析できません"},
      {"{}", "ストリーム情報が見つかりません"},
      {R"({"streams":{}})", "ストリーム情報が見つかりません"},
      {"[]", "ストリーム情報が見つかりません"},
      {R"({"streams":[]})", "動画ストリームが見つかりません"},
      {R"({"streams":[{"codec_type":"audio"},{"codec_type":"Video"}]})", "動画ストリームが見つかりません"},
  };
  for (const Case& c : cases) {
    const auto got = parse_ffprobe_video_output(c.output);
    ASSERT_FALSE(got) << c.output;
    EXPECT_EQ(got.error().message, c.message);
  }
}

TEST(SampleTimestamps, ParsedSortedAndNearDuplicatesDropped) {
  const auto list = parse_sample_timestamps(R"({"frames":[
    {"best_effort_timestamp_time":"0.033367"},
    {"best_effort_timestamp_time":"0.0000003"},
    {"best_effort_timestamp_time":"0.000000"},
    {"pkt_pts_time":"0.5"},
    {"best_effort_timestamp_time":"x","pkt_pts_time":"0.7"},
    {"best_effort_timestamp_time":"-1"},
    {"best_effort_timestamp_time":"inf"},
    {"best_effort_timestamp_time":0.9},
    7]})");
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<double>{0.0, 0.033367, 0.5}));
  EXPECT_TRUE(parse_sample_timestamps(R"({"frames":{}})")->empty());
  EXPECT_FALSE(parse_sample_timestamps("{"));
}

TEST(SampleTimestamps, TheCacheEmptiesWhenFull) {
  // Other tests of this process may have filled it partly: insert until it
  // empties once, so exactly one entry remains.
  cache_video_sample_timestamps("/fill/start", 1, {0.0});
  for (int i = 0; i < 100 && !video_sample_timestamps_for_source("/fill/start", 1)->empty(); ++i)
    cache_video_sample_timestamps("/fill/pre" + std::to_string(i), 1, {0.0});
  for (int i = 0; i < 63; ++i) cache_video_sample_timestamps("/fill/" + std::to_string(i), 1, {0.0});
  EXPECT_EQ(video_sample_timestamps_for_source("/fill/0", 1)->size(), 1u);
  cache_video_sample_timestamps("/fill/new", 1, {0.0, 1.0});
  EXPECT_TRUE(video_sample_timestamps_for_source("/fill/0", 1)->empty());
  EXPECT_EQ(video_sample_timestamps_for_source("/fill/new", 1)->size(), 2u);
  // Paths compare by component.
  EXPECT_EQ(video_sample_timestamps_for_source("/fill//new", 1)->size(), 2u);
  EXPECT_TRUE(video_sample_timestamps_for_source("/fill/new", 2)->empty());
}

}  // namespace
}  // namespace quorble::core
