#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export/encoder/verify.h"

namespace quorble::export_::encoder {
namespace {

coordinator::ExportPlan plan_for(std::uint8_t format, bool has_audio = true) {
  coordinator::ExportPlan plan;
  coordinator::PlanVideo v;
  v.format_index = format;
  plan.target = v;
  plan.width = 1920;
  plan.height = 1080;
  plan.frames_per_second = 30;
  plan.start_frame = 0;
  plan.end_frame = 300;
  plan.has_audio = has_audio;
  return plan;
}

std::string report(std::string streams, std::string format) {
  return R"({"streams":[)" + streams + R"(],"format":)" + format + "}\n";
}

const std::string kVideo = R"({"codec_type":"video","width":1920,"height":1080})";
const std::string kAudio = R"({"codec_type":"audio"})";

std::string check(const std::string& json, const coordinator::ExportPlan& plan) {
  const auto r = check_probe_report(json, plan);
  return r ? "ok" : r.error().text();
}

TEST(ProbeReportTest, ContainerNamesByFormat) {
  const std::string mp4 = R"({"format_name":"mov,mp4,m4a,3gp,3g2,mj2","duration":"10.000000"})";
  for (std::uint8_t f : {0, 1, 2, 3, 4}) EXPECT_EQ(check(report(kVideo + "," + kAudio, mp4), plan_for(f)), "ok") << int(f);
  const std::string mkv = R"({"format_name":"matroska,webm","duration":"10.0"})";
  EXPECT_EQ(check(report(kVideo + "," + kAudio, mkv), plan_for(5)), "ok");
  EXPECT_EQ(check(report(kVideo + "," + kAudio, mkv), plan_for(6)),
            "encoded artifact container does not match the export plan");
  EXPECT_EQ(check(report(kVideo + "," + kAudio, R"({"duration":"10.0"})"), plan_for(5)),
            "encoded artifact container does not match the export plan");
}

TEST(ProbeReportTest, StreamsAndDimensions) {
  const std::string fmt = R"({"format_name":"avi","duration":"10"})";
  const struct {
    std::string json;
    const char* want;
  } cases[] = {
      {R"({"format":{}})", "encoded artifact has no streams"},
      {report(kAudio, fmt), "encoded artifact has no video stream"},
      {report(R"({"codec_type":"video","width":1920.0,"height":1080})", fmt),
       "encoded artifact dimensions do not match the export plan"},
      {report(R"({"codec_type":"video","width":1920})", fmt), "encoded artifact dimensions do not match the export plan"},
      {report(R"({"codec_type":"video","width":1919,"height":1080})", fmt),
       "encoded artifact dimensions do not match the export plan"},
      {report(kVideo, fmt), "encoded artifact has no planned audio stream"},
      {report(kVideo + "," + kAudio, R"({"format_name":"avi","duration":10})"), "encoded artifact has no reported duration"},
      {report(kVideo + "," + kAudio, R"({"format_name":"avi","duration":"ten"})"), "encoded artifact duration is invalid"},
      {report(kVideo + "," + kAudio, R"({"format_name":"avi","duration":"0"})"),
       "encoded artifact duration is not positive and finite"},
      {report(kVideo + "," + kAudio, fmt) + "x", "parse ffprobe artifact verification"},
  };
  for (const auto& c : cases) EXPECT_EQ(check(c.json, plan_for(6)), c.want) << c.json;
  // Without planned audio a missing audio stream is fine.
  EXPECT_EQ(check(report(kVideo, fmt), plan_for(6, false)), "ok");
}

TEST(ProbeReportTest, DurationTolerance) {
  EXPECT_TRUE(verify_reported_duration(30, 10.066, 10.0));
  const auto late = verify_reported_duration(30, 10.067, 10.0);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().text(), "encoded artifact duration 10.067000s does not match planned duration 10.000000s");
  // Exactly at the tolerance (2 / 32 s, exact in binary) passes.
  EXPECT_TRUE(verify_reported_duration(32, 1.0625, 1.0));
  EXPECT_FALSE(verify_reported_duration(32, 1.0626, 1.0));
  EXPECT_TRUE(verify_reported_duration(60, 10.049, 10.0));
  EXPECT_FALSE(verify_reported_duration(60, 10.051, 10.0));
  // A rate of 0 counts as 1: two seconds of tolerance.
  EXPECT_TRUE(verify_reported_duration(0, 12.0, 10.0));
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
    EXPECT_EQ(verify_reported_duration(30, bad, 10.0).error().text(), "encoded artifact duration is not positive and finite");
}

}  // namespace
}  // namespace quorble::export_::encoder
