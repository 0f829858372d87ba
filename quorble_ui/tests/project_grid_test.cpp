#include "ui/panels/project/project_grid.h"

#include <gtest/gtest.h>

#include "editor_state/project_panel.h"

namespace quorble::ui::panels::project {
namespace {

TEST(ProjectGrid, ColumnsFollowTheWidth) {
  struct Case {
    float width;
    std::size_t columns;
  };
  for (const Case c : {Case{0.0f, 1}, Case{100.0f, 1}, Case{166.0f, 1}, Case{341.0f, 1}, Case{342.0f, 2},
                       Case{517.9f, 2}, Case{518.0f, 3}}) {
    EXPECT_EQ(project_grid_columns(c.width), c.columns) << c.width;
  }
}

TEST(ProjectGrid, ThumbnailsFitCentredAndSmallOnesGrow) {
  const auto wide = fit_grid_thumbnail(150.0f, 72.0f, 1920, 1080);
  EXPECT_FLOAT_EQ(wide.width, 128.0f);
  EXPECT_FLOAT_EQ(wide.height, 72.0f);
  EXPECT_FLOAT_EQ(wide.x, 11.0f);
  EXPECT_FLOAT_EQ(wide.y, 0.0f);
  const auto small = fit_grid_thumbnail(150.0f, 72.0f, 64, 64);
  EXPECT_FLOAT_EQ(small.width, 72.0f);
  EXPECT_FLOAT_EQ(small.height, 72.0f);
  const auto empty = fit_grid_thumbnail(150.0f, 72.0f, 0, 0);
  EXPECT_FLOAT_EQ(empty.height, 72.0f);
}

TEST(ProjectGrid, ImageSubtitleShowsKindAndDash) {
  core::ProjectAsset image;
  image.asset_type = core::AssetType::Image;
  image.metadata = core::ImageMetadata{};
  EXPECT_EQ(project_card_subtitle(image), "Image  \xC2\xB7  -");
}

TEST(ProjectGrid, EnteringAFolderClearsTheSelection) {
  editor_state::ProjectPanelState panel;
  panel.selected_keys = {1, 2};
  panel.active_key = 1;
  panel.range_anchor = 2;
  enter_project_folder(panel, 9);
  EXPECT_EQ(panel.current_directory, 9u);
  EXPECT_TRUE(panel.selected_keys.empty());
  EXPECT_FALSE(panel.active_key.has_value());
  EXPECT_FALSE(panel.range_anchor.has_value());
}

}  // namespace
}  // namespace quorble::ui::panels::project
