// Sections and the panel and list widgets, in the headless kit harness.
#include <SDL.h>

#include <gtest/gtest.h>

#include "kit_harness.h"
#include "ui/components/panel.h"
#include "ui/components/section.h"

namespace quorble::ui::components {
namespace {

using testing::KitHarness;

struct SectionSample {
  ComponentHeader header;
  ComponentHeader::Result result;
  bool body_drawn = false;
  toolkit::Rect chevron;
  void draw(toolkit::Context& ui) {
    body_drawn = false;
    result = header.show(ui, [] {});
    if (result.open) section_body(ui, header.id, [&] { body_drawn = true; });
  }
};

TEST(Section, AClosedSectionOpensOnOneChevronClickAndStaysOpen) {
  KitHarness h;
  SectionSample s;
  s.header.id = 0x5EC1;
  s.header.scope_id = 0x5EC1;
  s.header.title = "Transform";
  s.header.default_open = false;
  const auto build = [&] { s.draw(h.ui()); };
  h.step(build);
  EXPECT_FALSE(s.result.open);
  EXPECT_FALSE(s.body_drawn);
  // The chevron is the first thing on the bar, 2 points in.
  h.click(14.0f, 12.0f, build);
  EXPECT_TRUE(s.result.open);
  EXPECT_TRUE(s.body_drawn);
  h.step(build);
  EXPECT_TRUE(s.result.open);
}

TEST(Section, TheTitleTogglesOnlyWhenAsked) {
  for (bool toggles : {false, true}) {
    KitHarness h;
    SectionSample s;
    s.header.id = 0x5EC2;
    s.header.scope_id = 0x5EC2;
    s.header.title = "Blur";
    s.header.title_toggles = toggles;
    const auto build = [&] { s.draw(h.ui()); };
    h.step(build);
    ASSERT_TRUE(s.result.open);
    h.click(100.0f, 12.0f, build);
    EXPECT_EQ(s.result.open, !toggles) << toggles;
  }
}

TEST(Section, BarFill) {
  KitTheme k;
  k.color.surface_active = {1, 1, 1, 1};
  k.color.row_selected_bg = {2, 2, 2, 2};
  k.color.surface_hover = {3, 3, 3, 3};
  k.color.surface_raised = {4, 4, 4, 4};
  EXPECT_EQ(section_bar_fill(k, true, true), k.color.surface_active);
  EXPECT_EQ(section_bar_fill(k, true, false), k.color.row_selected_bg);
  EXPECT_EQ(section_bar_fill(k, false, true), k.color.surface_hover);
  EXPECT_EQ(section_bar_fill(k, false, false), k.color.surface_raised);
}

TEST(Panel, ListNavigation) {
  KitHarness h;
  toolkit::WidgetResponse focused;
  focused.has_focus = true;
  struct Case {
    size_t count;
    size_t from;
    int32_t key;
    bool has_focus;
    size_t want;
    bool moved;
  };
  const Case cases[] = {
      {0, 5, SDLK_DOWN, true, 0, false},   // no items: reset
      {3, 9, 0, false, 2, false},          // pulled back even unfocused
      {3, 2, SDLK_DOWN, true, 2, false},   // no wrap at the end
      {3, 0, SDLK_UP, true, 0, false},     // nor at the start
      {3, 0, SDLK_DOWN, true, 1, true},
      {3, 1, SDLK_DOWN, false, 1, false},  // not focused
  };
  for (const Case& c : cases) {
    size_t index = c.from;
    ListNavigation nav;
    if (c.key) h.key(c.key, 0);
    toolkit::WidgetResponse owner;
    owner.has_focus = c.has_focus;
    h.step([&] { nav = list_navigation(h.ui(), owner, c.count, index); });
    EXPECT_EQ(index, c.want) << c.count << " " << c.from;
    EXPECT_EQ(nav.moved, c.moved) << c.count << " " << c.from;
  }
}

TEST(Panel, ListRowHeightAndDescription) {
  KitHarness h;
  toolkit::WidgetResponse one, two;
  h.step([&] {
    one = list_row(h.ui(), {.title = "Gaussian Blur"}, false, true);
    two = list_row(h.ui(), {.title = "Two-line", .secondary = "Category", .trailing = "Cmd K"}, true, true);
  });
  EXPECT_GE(one.rect.max_y - one.rect.min_y, 24.0f);
  EXPECT_GT(two.rect.max_y - two.rect.min_y, one.rect.max_y - one.rect.min_y);
  EXPECT_EQ(list_row_description({.title = "T"}), "");
  EXPECT_EQ(list_row_description({.title = "T", .secondary = "S", .trailing = "Enter"}), "S\nEnter");
  const auto info = toolkit::find_widget_info(h.ui(), two.id);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->selected, true);
  EXPECT_EQ(info->description, "Category\nCmd K");
}

TEST(Panel, SearchFieldClearButton) {
  KitHarness h;
  std::string query;
  SearchFieldResponse r;
  bool ever_cleared = false;
  const auto build = [&] {
    r = search_field(h.ui(), "lab_search", query, "Search", "Clear search");
    ever_cleared |= r.cleared;
  };
  h.step(build);
  // Empty: the field's right end is plain text field.
  const float cx = r.response.rect.max_x - 12.0f;
  const float cy = (r.response.rect.min_y + r.response.rect.max_y) * 0.5f;
  h.click(cx, cy, build);
  EXPECT_FALSE(ever_cleared);
  h.text("blur");
  h.step(build);
  h.step(build);
  ASSERT_EQ(query, "blur");
  h.click(cx, cy, build);
  EXPECT_TRUE(ever_cleared);
  EXPECT_EQ(query, "");
  h.step(build);
  EXPECT_FALSE(r.cleared);  // for one frame only
  EXPECT_TRUE(r.response.has_focus);
  h.step(build);
  EXPECT_EQ(query, "");
}

}  // namespace
}  // namespace quorble::ui::components
