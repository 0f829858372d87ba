#include <gtest/gtest.h>

#include <set>
#include <string>

#include "theme_test_support.h"
#include "ui/theme/tokens.h"

namespace quorble::ui::theme {
namespace {

TEST(ThemeDensity, ScaleOneIsTheDefaultDensity) { EXPECT_EQ(ThemeDensity::for_scale(1.0f), ThemeDensity{}); }

TEST(ThemeDensity, SmallScaleShrinksTextButNotRowsOrControls) {
  const ThemeDensity d = ThemeDensity::for_scale(0.85f);
  EXPECT_EQ(d.control_size, (Size2{24.0f, 24.0f}));
  EXPECT_EQ(d.row_height, 24.0f);
  EXPECT_EQ(d.body_text_size, 10.625f);
  // Computed in float: 3 × 0.85 is 2.5500002f, not the 2.55f a computation
  // in double would narrow to.
  EXPECT_EQ(d.item_spacing.x, 2.5500002f);
  EXPECT_EQ(d.item_spacing.y, 1.7f);
  EXPECT_EQ(d.corner_radius, 1.7f);
  EXPECT_EQ(d.field_height, 17.0f);
}

TEST(ThemeDensity, DoubleScaleDoublesEveryMetric) {
  const ThemeDensity d = ThemeDensity::for_scale(2.0f);
  EXPECT_EQ(d.control_size, (Size2{48.0f, 48.0f}));
  EXPECT_EQ(d.row_height, 48.0f);
  EXPECT_EQ(d.item_spacing, (Size2{6.0f, 4.0f}));
  EXPECT_EQ(d.button_padding, (Size2{8.0f, 2.0f}));
  const std::pair<float ThemeDensity::*, float> scalars[] = {
      {&ThemeDensity::indent, 20.0f},           {&ThemeDensity::icon_size, 24.0f},
      {&ThemeDensity::body_text_size, 25.0f},   {&ThemeDensity::small_text_size, 23.0f},
      {&ThemeDensity::caption_text_size, 21.0f}, {&ThemeDensity::heading_text_size, 28.0f},
      {&ThemeDensity::spare_size_1, 44.0f},     {&ThemeDensity::spare_size_2, 36.0f},
      {&ThemeDensity::field_height, 40.0f},     {&ThemeDensity::label_width_base, 180.0f},
      {&ThemeDensity::axis_label_width, 36.0f}, {&ThemeDensity::value_field_width, 112.0f},
      {&ThemeDensity::spare_size_3, 40.0f},     {&ThemeDensity::tab_bar_height, 42.0f},
      {&ThemeDensity::inner_margin, 8.0f},      {&ThemeDensity::corner_radius, 4.0f},
  };
  for (const auto& [field, expected] : scalars) EXPECT_EQ(d.*field, expected);
}

TEST(ThemeTokens, EveryKeyHasOneTokenReachableByItsQualifiedKey) {
  const auto tokens = theme_tokens();
  ASSERT_EQ(tokens.size(), 86u);
  std::set<std::string_view> keys;
  for (const ThemeToken& token : tokens) keys.insert(token.qualified_key);
  EXPECT_EQ(keys.size(), 86u);
  EXPECT_EQ(tokens.front().qualified_key, "timeline.playhead_fill");
  EXPECT_EQ(tokens[40].qualified_key, "context_menu.background");
  EXPECT_EQ(tokens[41].qualified_key, "core.surface_base");
  EXPECT_EQ(tokens.back().qualified_key, "core.canvas_overlay");

  const AppTheme theme = test::parsed_builtin();
  ASSERT_NE(find_token(theme, "core.selection_fill"), nullptr);
  EXPECT_EQ(*find_token(theme, "core.selection_fill"), (Color32{34, 34, 34, 34}));
  EXPECT_EQ(find_token(theme, "core.selection_fill"), &theme.core.selection_fill);
  EXPECT_EQ(find_token(theme, "status.whip"), &theme.status.whip);
  EXPECT_EQ(find_token(theme, "selection_fill"), nullptr);
  EXPECT_EQ(find_token(theme, "core.Selection_fill"), nullptr);
}

TEST(ThemeTokens, TextStylesFollowTheTextSizes) {
  UiStyle style;
  AppTheme theme = AppTheme::constant_tokens(ThemeDensity::for_scale(0.85f));
  theme.apply_text_styles(style);
  EXPECT_EQ(style.text_style(TextStyle::Body), (FontId{10.625f, FontFamily::Proportional}));
  EXPECT_EQ(style.text_style(TextStyle::Monospace), (FontId{10.625f, FontFamily::Monospace}));
  EXPECT_EQ(style.text_style(TextStyle::Button), (FontId{10.625f, FontFamily::Proportional}));
  EXPECT_EQ(style.text_style(TextStyle::Heading), (FontId{14.0f * 0.85f, FontFamily::Proportional}));
  EXPECT_EQ(style.text_style(TextStyle::Small), (FontId{11.5f * 0.85f, FontFamily::Proportional}));
}

}  // namespace
}  // namespace quorble::ui::theme
