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
