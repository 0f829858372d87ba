#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <stb_image.h>

#include "export/coordinator/coordinator.h"
#include "export/coordinator/validation.h"

namespace quorble::export_::coordinator {
namespace {

ExportCapabilityRegistry all_formats() {
  ExportCapabilityRegistry r;
  for (std::uint8_t i = 0; i < kVideoFormatCount; ++i) r.ffmpeg_formats.push_back(i);
  return r;
}

ExportRequest png_request(std::string dir, std::string prefix, std::uint32_t frames = 3) {
  ExportJobConfig config;
  config.target = PngSequenceTarget{std::move(dir), std::move(prefix)};
  config.width = 64;
  config.height = 32;
  config.frames_per_second = 30;
  config.frame_count = frames;
  return ExportRequest::make(1, 1, config);
}

ExportRequest video_request(std::filesystem::path out, std::uint8_t format, std::uint32_t vbr = 16,
                            std::uint32_t abr = 192, bool alpha = false) {
  ExportJobConfig config;
  VideoTarget v;
  v.output_path = std::move(out);
  v.format_index = format;
  v.video_bitrate_mbps = vbr;
  v.audio_bitrate_kbps = abr;
  v.include_alpha = alpha;
  config.target = v;
  config.width = 64;
  config.height = 32;
  config.frames_per_second = 30;
  config.frame_count = 3;
  return ExportRequest::make(1, 1, config);
}

std::string code_of(const tl::expected<ExportPlan, api::diagnostics::AppError>& r) {
  return r ? std::string("ok") : r.error().code.value;
}

TEST(ExportValidationTest, TheFirstFailingRuleDecides) {
  auto r = png_request("", "a/b", 0);
  r.job_config.width = 0;
  r.job_config.frames_per_second = 0;
  EXPECT_EQ(code_of(ExportValidator::plan(r, all_formats())), "export.validation.dimensions");
  r.job_config.width = 1;
  EXPECT_EQ(code_of(ExportValidator::plan(r, all_formats())), "export.validation.frame_rate");
  r.job_config.frames_per_second = 1;
  EXPECT_EQ(code_of(ExportValidator::plan(r, all_formats())), "export.validation.duration");
  r.job_config.frame_count = 1;
  EXPECT_EQ(code_of(ExportValidator::plan(r, all_formats())), "export.validation.output_required");
  const auto e = ExportValidator::plan(r, all_formats());
  EXPECT_EQ(e.error().message_key, "export.validation.output_required");
  EXPECT_EQ(e.error().retryability, api::diagnostics::Retryability::NotRetryable);
}

TEST(ExportValidationTest, PngPrefixMustBeOnePlainName) {
  const struct {
    const char* prefix;
    const char* code;
  } cases[] = {
      {"a/b", "export.validation.filename"}, {"..", "export.validation.filename"},
      {"/", "export.validation.filename"},   {"   ", "export.validation.filename"},
      {"", "export.validation.filename"},    {".", "export.validation.filename"},
      {" shot ", "ok"},                      {"shot", "ok"},
  };
  for (const auto& c : cases) {
    const auto plan = ExportValidator::plan(png_request("out", c.prefix), all_formats());
    EXPECT_EQ(code_of(plan), c.code) << "prefix '" << c.prefix << "'";
    if (plan) {
      EXPECT_EQ(plan->png_sequence()->file_prefix, c.prefix);
      EXPECT_TRUE(plan->keep_alpha);
      EXPECT_FALSE(plan->has_audio);
    }
  }
}

TEST(ExportValidationTest, BlankOutputFoldersAreRefusedForImagesAndVideo) {
  EXPECT_EQ(code_of(ExportValidator::plan(png_request("  ", "p"), all_formats())), "export.validation.output_required");
  EXPECT_EQ(code_of(ExportValidator::plan(video_request("clip.mp4", 0), all_formats())),
            "export.validation.output_required");
  EXPECT_EQ(code_of(ExportValidator::plan(video_request("/", 0), all_formats())), "export.validation.output_required");
  EXPECT_EQ(code_of(ExportValidator::plan(video_request("out/..", 0), all_formats())),
            "export.validation.output_required");
  EXPECT_EQ(code_of(ExportValidator::plan(video_request("out/ ", 0), all_formats())), "export.validation.filename");
}

TEST(ExportValidationTest, VideoOutputTakesTheFormatsExtension) {
  const auto a = ExportValidator::plan(video_request("out/clip.mov", 0), all_formats());
  ASSERT_TRUE(a) << a.error().code.value;
  EXPECT_EQ(a->video()->output_path, std::filesystem::path("out/clip.mp4"));
  EXPECT_EQ(a->video()->backend, VideoBackend::Ffmpeg);
  EXPECT_TRUE(a->has_audio);
  const auto b = ExportValidator::plan(video_request("out/clip", 5), all_formats());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->video()->output_path, std::filesystem::path("out/clip.mkv"));
  EXPECT_EQ(b->end_frame, 3u);
}

TEST(ExportValidationTest, BitrateRulesFollowCodecManagedFormats) {
  // Row: video bitrate 0 accepted?
  const bool managed[kVideoFormatCount] = {false, false, true, true, false, true, true};
  for (std::uint8_t f = 0; f < kVideoFormatCount; ++f) {
    EXPECT_EQ(code_of(ExportValidator::plan(video_request("out/c", f, 0, 192), all_formats())),
              managed[f] ? "ok" : "export.validation.bitrate")
        << video_format(f).id;
    EXPECT_EQ(code_of(ExportValidator::plan(video_request("out/c", f, 16, 0), all_formats())),
              "export.validation.bitrate");
  }
}

TEST(ExportValidationTest, AlphaOnlyForProRes4444) {
  for (std::uint8_t f = 0; f < kVideoFormatCount; ++f) {
    const auto plan = ExportValidator::plan(video_request("out/c", f, 16, 192, true), all_formats());
    if (video_format(f).id == "video.mov_prores_4444") {
      ASSERT_TRUE(plan);
      EXPECT_TRUE(plan->keep_alpha);
    } else {
      ASSERT_FALSE(plan);
      EXPECT_EQ(plan.error().code.value, "export.validation.alpha_unsupported");
      EXPECT_EQ(plan.error().context_value("format_id"), video_format(f).id);
    }
  }
}

TEST(ExportValidationTest, UnavailableBackendIsPassedOn) {
  ExportCapabilityRegistry none;
  const auto plan = ExportValidator::plan(video_request("out/c", 4), none);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().code.value, "export.backend_unavailable");
  EXPECT_EQ(plan.error().context_value("format_id"), "video.mp4_av1");
}

TEST(ExportValidationTest, StartFramePastTheU32RangeFails) {
  auto r = png_request("out", "p", 10);
  r.start_frame = 4294967290u;
  EXPECT_EQ(code_of(ExportValidator::plan(r, all_formats())), "export.validation.duration");
}

class ExportFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("quorble_validation_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ExportFilesTest, FailIfExistsLooksAtEveryPlannedFrame) {
  auto r = png_request(dir_.string(), "p", 3);
  r.fail_if_exists = true;
  std::ofstream(dir_ / "p_00003.png") << "x";
  EXPECT_EQ(code_of(ExportValidator::plan(r, all_formats())), "ok");
  std::filesystem::create_directory(dir_ / "p_00002.png");
  EXPECT_EQ(code_of(ExportValidator::plan(r, all_formats())), "export.validation.destination_exists");
}

TEST_F(ExportFilesTest, VerifyPngChecksDecodingSizeAndContent) {
  std::vector<std::uint8_t> px(8 * 4 * 4, 200);
  const auto good = dir_ / "good.png";
  ASSERT_TRUE(stbi_write_png(good.c_str(), 8, 4, 4, px.data(), 32));
  EXPECT_TRUE(verify_png(good, 8, 4));
  const auto size = verify_png(good, 9, 4);
  ASSERT_FALSE(size);
  EXPECT_EQ(size.error().text(), "PNG dimensions do not match the export plan");

  const auto truncated = dir_ / "truncated.png";
  std::filesystem::copy_file(good, truncated);
  std::filesystem::resize_file(truncated, std::filesystem::file_size(good) / 2);
  EXPECT_FALSE(verify_png(truncated, 8, 4));
  const auto empty = dir_ / "empty.png";
  std::ofstream{empty};
  EXPECT_FALSE(verify_png(empty, 8, 4));
}

TEST(ExportValidationTest, FilenameComponentTable) {
  EXPECT_TRUE(validate_filename_component("frame_00001.png"));
  EXPECT_TRUE(validate_filename_component(" a "));
  for (const char* bad : {"a/b", "..", ".", "", "  ", "/"}) EXPECT_FALSE(validate_filename_component(bad)) << bad;
  EXPECT_EQ(frame_file_name("shot", 42), "shot_00042.png");
}

}  // namespace
}  // namespace quorble::export_::coordinator

namespace quorble::export_::coordinator {
namespace {

TEST_F(ExportFilesTest, FramesAreWrittenWithStraightAlpha) {
  // Premultiplied as rendered: half-transparent red, opaque green, nothing.
  const std::vector<std::uint8_t> rgba = {64, 0, 0, 128, 0, 255, 0, 255, 0, 0, 0, 0};
  const auto path = dir_ / "f.png";
  ASSERT_TRUE(write_png_frame(path, rgba.data(), 3, 1));
  EXPECT_TRUE(verify_png(path, 3, 1));
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  const std::vector<std::uint8_t> got(px, px + 12);
  stbi_image_free(px);
  EXPECT_EQ(got, (std::vector<std::uint8_t>{128, 0, 0, 128, 0, 255, 0, 255, 0, 0, 0, 0}));
  // A link at the staged path is refused, never followed.
  std::ofstream(dir_ / "target") << "keep";
  std::filesystem::create_symlink(dir_ / "target", dir_ / "link.png");
  EXPECT_FALSE(write_png_frame(dir_ / "link.png", rgba.data(), 3, 1));
}

}  // namespace
}  // namespace quorble::export_::coordinator
