#include "export/headless.h"

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <stb_image_write.h>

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

TEST(HeadlessPcmTest, SamplesClampAndTruncate) {
  EXPECT_EQ(to_pcm16(1.5f), 32767);
  EXPECT_EQ(to_pcm16(-1.5f), -32767);
  EXPECT_EQ(to_pcm16(0.5f), 16383);
  EXPECT_EQ(to_pcm16(-0.5f), -16383);
  EXPECT_EQ(to_pcm16(std::nanf("")), 0);
}

}  // namespace
}  // namespace quorble::export_::testing
