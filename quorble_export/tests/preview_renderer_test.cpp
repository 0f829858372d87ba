#include "export/preview_renderer.h"

#include "export_scene.h"

namespace quorble::export_::testing {
namespace {

class PreviewRendererTest : public ExportSceneTest {};

TEST_F(PreviewRendererTest, SettingsAreClampedAndFramesHaveTheCompositionSize) {
  auto low = BackgroundPreviewRenderer::create(scene(64, 36, 30), 1, 0, 0, 64, 36, 10);
  ASSERT_TRUE(low) << low.error().text();
  EXPECT_EQ(low->context().render_quality, 25u);
  EXPECT_EQ(low->context().render_width, 1u);
  EXPECT_EQ(low->context().render_height, 1u);
  auto high = BackgroundPreviewRenderer::create(scene(64, 36, 30), 1, 64, 36, 64, 36, 150);
  ASSERT_TRUE(high) << high.error().text();
  EXPECT_EQ(high->context().render_quality, 100u);
  const auto frame = high->render_rgba(1, 0.0);
  ASSERT_TRUE(frame) << frame.error().text();
  ASSERT_TRUE(frame->has_value());
  EXPECT_EQ((*frame)->width, 64u);
  EXPECT_EQ((*frame)->height, 36u);
}

TEST_F(PreviewRendererTest, AScaledDownPreviewComesBackAtTheRenderSize) {
  auto quarter = BackgroundPreviewRenderer::create(scene(64, 36, 30), 1, 16, 9, 64, 36, 25);
  ASSERT_TRUE(quarter) << quarter.error().text();
  const auto frame = quarter->render_rgba(1, 0.0);
  ASSERT_TRUE(frame) << frame.error().text();
  ASSERT_TRUE(frame->has_value());
  EXPECT_EQ((*frame)->width, 16u);
  EXPECT_EQ((*frame)->height, 9u);
}

// Every frame of a half-size preview shows the whole composition, as the
// full-size frame averaged down does: not only the first one.
TEST_F(PreviewRendererTest, EveryFrameOfAScaledDownPreviewShowsTheWholeComposition) {
  auto full = BackgroundPreviewRenderer::create(scene(128, 72, 30), 1, 128, 72, 128, 72, 100);
  auto half = BackgroundPreviewRenderer::create(scene(128, 72, 30), 1, 64, 36, 128, 72, 50);
  ASSERT_TRUE(full) << full.error().text();
  ASSERT_TRUE(half) << half.error().text();
  for (const std::uint32_t frame : {0u, 15u, 45u}) {
    SCOPED_TRACE(frame);
    const auto a = full->render_rgba(frame, frame / 30.0);
    const auto b = half->render_rgba(frame, frame / 30.0);
    ASSERT_TRUE(a && b && a->has_value() && b->has_value());
    double difference = 0;
    for (std::uint32_t y = 0; y < 36; ++y) {
      for (std::uint32_t x = 0; x < 64; ++x) {
        for (std::uint32_t c = 0; c < 4; ++c) {
          double sum = 0;
          for (std::uint32_t d = 0; d < 4; ++d) sum += (*a)->pixels[((y * 2 + d / 2) * 128 + x * 2 + d % 2) * 4 + c];
          difference += std::abs(sum / 4 - (*b)->pixels[(y * 64 + x) * 4 + c]);
        }
      }
    }
    // Edges differ by their antialiasing; a wrongly framed picture differs
    // by tens of levels on average.
    EXPECT_LT(difference / (64 * 36 * 4), 4.0);
  }
}

TEST_F(PreviewRendererTest, AZeroFrameRateRendersWithOneSecondFrames) {
  auto project = scene(32, 32, 30);
  project.compositions[1].config.frame_rate = 0;
  auto renderer = BackgroundPreviewRenderer::create(std::move(project), 1, 32, 32, 32, 32, 100);
  ASSERT_TRUE(renderer) << renderer.error().text();
  EXPECT_TRUE(renderer->render_rgba(1, 1.0));
}

TEST_F(PreviewRendererTest, AFailedReplacementKeepsThePreviousProject) {
  auto renderer = BackgroundPreviewRenderer::create(scene(32, 32, 30), 1, 32, 32, 32, 32, 100);
  ASSERT_TRUE(renderer) << renderer.error().text();
  auto other = scene(48, 48, 30);
  const auto r = renderer->replace_project(std::move(other), 7, 48, 48, 48, 48, 100);
  ASSERT_FALSE(r);
  EXPECT_EQ(renderer->composition_id(), 1u);
  const auto frame = renderer->render_rgba(1, 0.5);
  ASSERT_TRUE(frame) << frame.error().text();
  ASSERT_TRUE(frame->has_value());
  EXPECT_EQ((*frame)->width, 32u);
  ASSERT_TRUE(renderer->replace_project(scene(48, 24, 30), 1, 48, 24, 48, 24, 50));
  const auto swapped = renderer->render_rgba(1, 0.5);
  ASSERT_TRUE(swapped && swapped->has_value());
  EXPECT_EQ((*swapped)->width, 48u);
  EXPECT_EQ(renderer->context().render_quality, 50u);
}

}  // namespace
}  // namespace quorble::export_::testing
