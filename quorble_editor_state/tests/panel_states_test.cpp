#include <gtest/gtest.h>

#include "core/project/asset_registry.h"
#include "editor_state/frame_stats.h"
#include "editor_state/project_panel.h"
#include "editor_state/timeline.h"
#include "test_support.h"

namespace quorble::editor_state {
namespace {

namespace fs = std::filesystem;

TEST(TimelineStateTest, ZoomStaysWithinItsLimitsAndKeepsTheAnchorTime) {
  TimelineState t;
  for (int i = 0; i < 20; ++i) t.zoom_by(2.0f, 0.0);
  EXPECT_EQ(t.pixels_per_second, 2000.0f);
  for (int i = 0; i < 20; ++i) t.zoom_by(0.5f, 0.0);
  EXPECT_EQ(t.pixels_per_second, 10.0f);
  t.zoom_by(std::nanf(""), 0.0);
  EXPECT_EQ(t.pixels_per_second, 10.0f);

  // The time under the pointer stays where it was on screen.
  TimelineState anchored;
  anchored.scroll_offset = {50.0f, 0.0f};
  anchored.zoom_by(2.0f, 3.0);  // 100 -> 200 px/s: 3 s moves 300 px right
  EXPECT_EQ(anchored.scroll_offset[0], 350.0f);
  anchored.zoom_by(0.05f, 3.0);  // 200 -> 10 px/s: scrolls back, never below 0
  EXPECT_EQ(anchored.scroll_offset[0], 0.0f);
}

TEST(TimelineStateTest, ZoomToFitNeedsATrackArea) {
  TimelineState t;
  EXPECT_FALSE(t.zoom_to_fit(10.0));
  t.track_area = std::array<float, 4>{300.0f, 0.0f, 1324.0f, 400.0f};
  t.scroll_offset = {80.0f, 5.0f};
  ASSERT_TRUE(t.zoom_to_fit(10.0));
  EXPECT_EQ(t.pixels_per_second, 100.0f);
  EXPECT_EQ(t.scroll_offset[0], 0.0f);
  ASSERT_TRUE(t.zoom_to_fit(0.0));
  EXPECT_EQ(t.pixels_per_second, 2000.0f);
}

TEST(ProjectPanelStateTest, FileSizeTextIsReadOncePerPathAndImport) {
  test::ScratchFolder dir;
  const fs::path file = dir / "clip.mov";
  test::write_text(file, std::string(2048, 'x'));
  core::ProjectAsset asset;
  asset.id = 7;
  asset.file_path = file.string();
  asset.imported_at = "1";
  ProjectPanelState panel;
  const auto first = panel.cached_file_size_display(asset);
  EXPECT_EQ(*first, "2.0 KB");

  // Unchanged asset: the cached text, even though the file has changed.
  test::write_text(file, "x");
  EXPECT_EQ(panel.cached_file_size_display(asset), first);
  // A trailing separator names the same file.
  asset.file_path = file.string() + "/";
  EXPECT_EQ(panel.cached_file_size_display(asset), first);
  // A new import reads the file again.
  asset.file_path = file.string();
  asset.imported_at = "2";
  EXPECT_EQ(*panel.cached_file_size_display(asset), "1 B");
  asset.file_path.reset();
  EXPECT_EQ(*panel.cached_file_size_display(asset), "-");
  EXPECT_EQ(panel.file_size_cache.size(), 1u);
}

TEST(FrameStatsTest, UnaccountedTimeIsNeverNegative) {
  FrameStats s;
  s.total_ms = 20.0;
  s.update_ms = 5.0;
  s.ui_ms = 4.0;
  s.finalize_ms = 1.0;
  // Parts of setup and the counts are not added again.
  s.setup_ms = 2.0;
  s.setup_hash_ms = 1.5;
  s.idle_ram_count = 1000;
  EXPECT_DOUBLE_EQ(s.unaccounted_ms(), 8.0);
  s.scene_ms = 30.0;
  EXPECT_EQ(s.unaccounted_ms(), 0.0);
}

}  // namespace
}  // namespace quorble::editor_state
