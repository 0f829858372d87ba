#include "ui/utils/drag_preview.h"

#include <gtest/gtest.h>

namespace quorble::ui::utils {
namespace {

constexpr toolkit::Rect kScreen{0, 0, 800, 600};

TEST(DragPreview, TheCardSitsBelowRightOfThePointerAndFlipsAtTheEdges) {
  const toolkit::Rect bounds{6, 6, 794, 594};
  struct Case {
    const char* name;
    std::pair<float, float> pointer;
    std::pair<float, float> expected;
  };
  const Case cases[] = {
      {"open space", {100, 100}, {114, 116}},
      {"near the right edge", {700, 100}, {700 - 120 - 14, 116}},
      {"near the bottom", {100, 580}, {114, 580 - 30 - 16}},
      {"in the corner", {790, 590}, {790 - 120 - 14, 590 - 30 - 16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drag_preview_origin(bounds, c.pointer, {120, 30}), c.expected) << c.name;
  }
  // Flipped to the left it would leave the bounds: kept inside them.
  EXPECT_EQ(drag_preview_origin({6, 6, 200, 594}, {100, 100}, {120, 30}), std::make_pair(6.0f, 116.0f));
  // A card wider than the bounds keeps to their left edge.
  EXPECT_EQ(drag_preview_origin({6, 6, 100, 100}, {50, 20}, {200, 30}).first, 6.0f);
}

TEST(DragPreview, LabelsKeepTwentyCharactersAndCountsAbove99ShowAsAPlus) {
  EXPECT_EQ(truncate_drag_preview_label("abcdefghijklmnopqrst", 20), "abcdefghijklmnopqrst");
  EXPECT_EQ(truncate_drag_preview_label("abcdefghijklmnopqrstu", 20), "abcdefghijklmnopqrst...");
  // Characters, not bytes: 21 Japanese characters of three bytes each.
  std::string japanese;
  for (int i = 0; i < 21; ++i) japanese += "\xE5\x90\x8D";  // 名
  const std::string cut = truncate_drag_preview_label(japanese, 20);
  EXPECT_EQ(cut, japanese.substr(0, 60) + "...");
  EXPECT_EQ(truncate_drag_preview_label("", 20), "");

  EXPECT_EQ(drag_preview_badge(1), "");
  EXPECT_EQ(drag_preview_badge(2), "2");
  EXPECT_EQ(drag_preview_badge(99), "99");
  EXPECT_EQ(drag_preview_badge(150), "99+");
}

TEST(DragPreview, OneItemHasNoBadgeNorStackAndSeveralHaveBoth) {
  const DragPreviewText text{10, 15, 60, 13, 12};
  const DragPreviewLayout one = layout_drag_preview(kScreen, {100, 100}, text, 1);
  EXPECT_FALSE(one.stacked);
  EXPECT_EQ(one.badge_width, 0.0f);
  EXPECT_EQ(one.badge_radius, 0.0f);
  // 10 + 18 + 7 + 60 = 95, raised to the least width; 15 + 12 = 27, raised
  // to the least height.
  EXPECT_EQ(one.card.max_x - one.card.min_x, 96.0f);
  EXPECT_EQ(one.card.max_y - one.card.min_y, 30.0f);
  EXPECT_EQ(one.icon_x, one.card.min_x + 9.0f);
  EXPECT_EQ(one.label_x, one.card.min_x + 9.0f + 10.0f + 7.0f);
  EXPECT_EQ(one.label_clip_right, one.card.max_x - 9.0f);

  const DragPreviewLayout many = layout_drag_preview(kScreen, {100, 100}, text, 150);
  EXPECT_TRUE(many.stacked);
  EXPECT_EQ(many.badge_width, 30.0f);
  EXPECT_EQ(many.card.max_x - many.card.min_x, 125.0f);
  EXPECT_EQ(many.badge_radius, 11.0f);
  EXPECT_EQ(many.badge_center_x, many.card.max_x - 11.0f - 5.0f);
  EXPECT_EQ(many.label_clip_right, many.card.max_x - 9.0f - 30.0f);
  // A small badge text still gets a circle of radius 9.
  EXPECT_EQ(layout_drag_preview(kScreen, {100, 100}, {10, 15, 60, 13, 4}, 2).badge_radius, 9.0f);

  // A long label stops at the widest card; the card keeps 6 points from
  // the screen's edges.
  const DragPreviewLayout wide = layout_drag_preview(kScreen, {790, 595}, {10, 15, 900, 13, 0}, 1);
  EXPECT_EQ(wide.card.max_x - wide.card.min_x, 300.0f);
  EXPECT_GE(wide.card.min_x, 6.0f);
  EXPECT_LE(wide.card.max_x, 794.0f);
  EXPECT_LE(wide.card.max_y, 594.0f);
}

}  // namespace
}  // namespace quorble::ui::utils
