#include <gtest/gtest.h>

#include "export/coordinator/request.h"
#include "export/job.h"

namespace quorble::export_ {
namespace {

TEST(ExportJobTest, VideoConfigBecomesAnH264Mp4WithDefaultBitrates) {
  ExportConfig config{"/out/dir", "clip", 1920, 1080, 30, 60, true};
  const auto job = ExportJobConfig::from(config);
  const auto& video = std::get<VideoTarget>(job.target);
  EXPECT_EQ(video.output_path, std::filesystem::path("/out/dir/clip.mp4"));
  EXPECT_EQ(video.format_index, 0);
  EXPECT_EQ(video_format(video.format_index).id, "video.mp4_h264");
  EXPECT_EQ(video.video_bitrate_mbps, 16u);
  EXPECT_EQ(video.audio_bitrate_kbps, 192u);
  EXPECT_FALSE(video.include_alpha);
  EXPECT_FALSE(video.keep_intermediates);
  EXPECT_EQ(job.width, 1920u);
  EXPECT_EQ(job.height, 1080u);
  EXPECT_EQ(job.frames_per_second, 30u);
  EXPECT_EQ(job.frame_count, 60u);
}

TEST(ExportJobTest, PngConfigKeepsItsNameAsThePrefix) {
  ExportConfig config{"/out", " shot.v2 ", 64, 32, 24, 3, false};
  const auto job = ExportJobConfig::from(config);
  const auto& png = std::get<PngSequenceTarget>(job.target);
  EXPECT_EQ(png.directory, std::filesystem::path("/out"));
  EXPECT_EQ(png.file_prefix, " shot.v2 ");
}

TEST(ExportJobTest, JobIdsIncreaseAndSkipIdsTakenByOtherJobs) {
  const auto a = coordinator::ExportRequest::make(7, 1, {});
  const auto taken = coordinator::next_job_id();
  const auto b = coordinator::ExportRequest::make(7, 1, {});
  EXPECT_LT(a.job_id, taken);
  EXPECT_LT(taken, b.job_id);
  EXPECT_NE(a.cancel, b.cancel);
  EXPECT_EQ(b.job_timeout, std::chrono::seconds(43200));
  EXPECT_EQ(b.encode_timeout, std::chrono::seconds(14400));
  EXPECT_EQ(b.verify_timeout, std::chrono::seconds(120));
  EXPECT_EQ(b.publish_timeout, std::chrono::seconds(30));
  EXPECT_EQ(b.attempt, 1u);
  EXPECT_TRUE(b.render_option);
  EXPECT_FALSE(b.fail_if_exists);
}

TEST(ExportJobTest, CancelledErrorDisplaysItsFixedText) {
  const auto e = cancelled_error();
  EXPECT_EQ(e.text(), "export cancelled");
  EXPECT_TRUE(is_cancelled(e));
  EXPECT_FALSE(is_cancelled(ExportError("export cancelled")));
  EXPECT_EQ(ExportCancelled{}.debug_text(), "ExportCancelled");
}

TEST(ExportJobTest, FormatIndexBeyondTheTableIsTheLastRow) {
  EXPECT_EQ(video_format(7).id, "video.avi_mjpeg");
  EXPECT_EQ(video_format(255).id, "video.avi_mjpeg");
  for (std::size_t i = 0; i < kVideoFormatCount; ++i) EXPECT_EQ(video_formats()[i].format_index, i);
}

}  // namespace
}  // namespace quorble::export_
