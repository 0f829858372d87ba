#include "export/headless.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <stb_image_write.h>

#include "core/components/content/video.h"
#include "core/media/child_process.h"
#include "export_scene.h"

namespace quorble::export_::testing {
namespace {

class HeadlessRenderTest : public ExportSceneTest {
 protected:
  // With the validation layer on: any message it reports fails the test.
  tl::expected<HeadlessExportContext, ExportError> validated(core::Project& project, std::uint32_t w,
                                                             std::uint32_t h) {
    return initialize_headless_renderer(project, 1, w, h, {.validation = true});
  }
  static void expect_no_validation_messages(HeadlessExportContext& context) {
    (void)context.gpu->device.poll(render::gpu::PollMode::Wait);
    std::string all;
    for (const auto& m : context.gpu->instance.take_validation_messages()) all += m + "\n";
    EXPECT_TRUE(all.empty()) << "validation messages:\n" << all;
  }
};

std::array<std::uint8_t, 4> px(const render::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  return image.pixel(x, y);
}

TEST_F(HeadlessRenderTest, FramesFollowTheAnimationAndTheBackground) {
  auto project = scene(160, 90, 30);
  auto context = validated(project, 160, 90);
  ASSERT_TRUE(context) << context.error().text();
  auto start = render_headless_frame(project, 1, *context, 1, true, kOpaqueBlack, true, 0.0, 1.0 / 30);
  ASSERT_TRUE(start) << start.error().text();
  ASSERT_EQ(start->width, 160u);
  ASSERT_EQ(start->height, 90u);
  // At 0 s the square is left of centre (x = 80 - 48), the ellipse above.
  const auto red = px(*start, 32, 45);
  EXPECT_GT(red[0], 200);
  EXPECT_LT(red[2], 60);
  EXPECT_EQ(px(*start, 2, 2)[3], 255);
  // The last frame of the 2-second scene (the property system snaps
  // evaluation to the frame grid, so frames are asked at frame times).
  auto end = render_headless_frame(project, 1, *context, 60, false, kTransparent, true, 59.0 / 30, 1.0 / 30);
  ASSERT_TRUE(end) << end.error().text();
  EXPECT_GT(px(*end, 127, 45)[0], 200);
  EXPECT_EQ(px(*end, 32, 45)[3], 0);
  EXPECT_EQ(px(*end, 2, 2)[3], 0);
  EXPECT_EQ(context->frames_rendered, 2u);
  // The dependency system ran once and was skipped once; the property
  // system ran for both frames.
  EXPECT_EQ(context->system_updates, 3u);
  EXPECT_EQ(context->system_skips, 1u);
  expect_no_validation_messages(*context);
}

TEST_F(HeadlessRenderTest, ASetCancelFlagStopsBeforeEvaluating) {
  auto project = scene(32, 32, 30);
  auto context = initialize_headless_renderer(project, 1, 32, 32);
  ASSERT_TRUE(context) << context.error().text();
  context->cancel = std::make_shared<std::atomic<bool>>(true);
  const auto r = render_headless_frame(project, 1, *context, 1, false, kOpaqueBlack, true, 0.0, 1.0 / 30);
  ASSERT_FALSE(r);
  EXPECT_TRUE(is_render_cancelled(r.error()));
  EXPECT_EQ(r.error().text(), "render cancelled");
  EXPECT_EQ(context->frames_rendered, 0u);
}

TEST_F(HeadlessRenderTest, ZeroSizeRendersOnePixel) {
  auto project = scene(32, 32, 30);
  auto context = initialize_headless_renderer(project, 1, 0, 0);
  ASSERT_TRUE(context) << context.error().text();
  EXPECT_EQ(context->render_width, 1u);
  EXPECT_EQ(context->render_height, 1u);
  const auto missing = initialize_headless_renderer(project, 77, 8, 8);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "composition 77 not found");
}

TEST_F(HeadlessRenderTest, DiagnosticsLogEveryLayerAndTheFrameOnlyWhenAskedFor) {
  auto project = scene(64, 36, 30);
  auto context = validated(project, 64, 36);
  ASSERT_TRUE(context) << context.error().text();
  const auto previous = spdlog::default_logger();
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("diagnostics", sink));
  spdlog::set_level(spdlog::level::debug);
  ASSERT_TRUE(render_headless_frame(project, 1, *context, 7, true, kOpaqueBlack, true, 0.5, 1.0 / 30));
  const auto with = sink->last_formatted();
  ASSERT_TRUE(render_headless_frame(project, 1, *context, 8, false, kOpaqueBlack, true, 0.6, 1.0 / 30));
  const auto without = sink->last_formatted();
  spdlog::set_default_logger(previous);
  spdlog::set_level(spdlog::level::info);
  const auto count = [](const std::vector<std::string>& lines, const std::string& text) {
    return std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count(with, "Headless frame diagnostics: frame=7 layers="), 1);
  EXPECT_EQ(count(with, "Headless layer raster output: id="), std::ptrdiff_t(project.compositions[1].entity_count()));
  EXPECT_EQ(count(without, "frame=8"), 0);
  EXPECT_EQ(count(without, "Headless layer raster output"), count(with, "Headless layer raster output"));
  expect_no_validation_messages(*context);
}

// A 64x36 clip, red for its first second and blue for its second, made by
// the ffmpeg executable, shown by the only layer of a composition of its
// size.
core::Project video_scene(const std::filesystem::path& dir) {
  const auto clip = dir / "clip.mp4";
  const std::vector<std::string> args{"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=red:s=64x36:r=25:d=1", "-f", "lavfi",
       "-i", "color=c=blue:s=64x36:r=25:d=1", "-filter_complex", "[0][1]concat=n=2:v=1", "-c:v", "libx264",
       "-pix_fmt", "yuv420p", clip.string()};
  const auto made = core::run_process("ffmpeg", args, core::RunOptions::within(std::chrono::seconds(120)));
  EXPECT_TRUE(made && made->exit.success()) << (made ? made->stderr_bytes : made.error().message);
  core::Project project;
  project.assets = core::ProjectAssetManager::create();
  core::ProjectAsset asset;
  asset.id = 5;
  asset.file_path = clip.string();
  asset.metadata = core::VideoMetadata{64, 36, 2.0, 25.0, "h264", 50, false};
  project.assets->insert(asset);
  core::Composition& c = project.compositions[1];
  c.id = 1;
  c.config.width = 64;
  c.config.height = 36;
  c.config.frame_rate = 25;
  c.config.duration = 2.0;
  c.config.msaa_enabled = false;
  c.config.motion_blur_enabled = false;
  c.asset_manager = project.assets;
  core::VideoContent video;
  video.asset_id = core::Property<std::string>(std::string("5"));
  video.loop_enabled = core::Property<bool>(false);
  const auto layer = c.create_entity("Clip");
  c.set_content(layer, core::Content(video));
  c.set_transform(layer, core::Transform{});
  return project;
}

TEST_F(HeadlessRenderTest, EveryFrameShowsTheVideoPictureOfItsTime) {
  auto project = video_scene(dir_);
  if (HasFailure()) return;
  auto context = initialize_headless_renderer(project, 1, 64, 36);
  ASSERT_TRUE(context) << context.error().text();
  // Each frame is rendered once on a fresh decoder or after a seek back:
  // none may show an older picture or none at all.
  const struct {
    double time;
    bool red;
  } cases[] = {{0.0, true}, {0.04, true}, {1.52, false}, {0.2, true}, {1.96, false}};
  std::uint32_t label = 1;
  for (const auto& k : cases) {
    const auto image = render_headless_frame(project, 1, *context, label++, false, kTransparent, true, k.time, 0.04);
    ASSERT_TRUE(image) << image.error().text();
    const auto p = px(*image, 32, 18);
    EXPECT_EQ(p[3], 255) << "at " << k.time;
    EXPECT_GT(k.red ? p[0] : p[2], 200) << "at " << k.time;
    EXPECT_LT(k.red ? p[2] : p[0], 60) << "at " << k.time;
  }
}

TEST_F(HeadlessRenderTest, AVideoPictureLateBeyondTheLimitFailsTheFrame) {
  auto project = video_scene(dir_);
  if (HasFailure()) return;
  auto context = initialize_headless_renderer(project, 1, 64, 36);
  ASSERT_TRUE(context) << context.error().text();
  context->video_wait_limit = std::chrono::nanoseconds(0);
  // Without time to wait the frame is either right (the decoder was quick)
  // or refused; never the wrong picture.
  for (const double time : {0.0, 1.6, 0.4}) {
    const auto image = render_headless_frame(project, 1, *context, 1, false, kTransparent, true, time, 0.04);
    if (!image) {
      EXPECT_EQ(image.error().chain(),
                (std::vector<std::string>{"Render error at frame 1", "video frame not decoded within the stage timeout"}));
      continue;
    }
    const auto p = px(*image, 32, 18);
    EXPECT_GT(time < 1.0 ? p[0] : p[2], 200) << "at " << time;
  }
}

TEST(HeadlessPcmTest, SamplesClampAndTruncate) {
  EXPECT_EQ(to_pcm16(1.5f), 32767);
  EXPECT_EQ(to_pcm16(-1.5f), -32767);
  EXPECT_EQ(to_pcm16(0.5f), 16383);
  EXPECT_EQ(to_pcm16(-0.5f), -16383);
  EXPECT_EQ(to_pcm16(std::nanf("")), 0);
}

}  // namespace
}  // namespace quorble::export_::testing
