// The rail selector, in the headless kit harness.
#include "ui/components/rail.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include "kit_harness.h"

namespace quorble::ui::components {
namespace {

using testing::KitHarness;

const RailStation kSizes[] = {{"1x"}, {"2x"}, {"4x"}};

struct Sample {
  RailSelection selection = RailSelection::selected(1);
  std::span<const RailStation> stations = kSizes;
  RailResponse last;
  std::optional<size_t> picked;
  void draw(toolkit::Context& ui) {
    last = rail_selector_labeled(ui, "sample_rail", selection, stations, "Samples");
    if (last.new_index) picked = last.new_index;
  }
};

TEST(Rail, AnEmptyRailIsOneStationWideAndDisabled) {
  KitHarness h;
  Sample s;
  s.stations = {};
  s.selection = RailSelection::selected(0);
  h.step([&] { s.draw(h.ui()); });
  EXPECT_FLOAT_EQ(s.last.response.rect.max_x - s.last.response.rect.min_x, 37.2f);
  EXPECT_FLOAT_EQ(s.last.response.rect.max_y - s.last.response.rect.min_y, 24.0f);
  const auto info = toolkit::find_widget_info(h.ui(), s.last.response.id);
  ASSERT_TRUE(info.has_value());
  EXPECT_FALSE(info->enabled);
  EXPECT_EQ(info->role, toolkit::WidgetRole::RadioGroup);
  EXPECT_EQ(info->label, "Samples: Mixed selection");
}

TEST(Rail, ClickingPicksTheStationUnderThePointer) {
  for (size_t target : {0u, 1u, 2u}) {
    KitHarness h;
    Sample s;
    h.step([&] { s.draw(h.ui()); });
    const auto& r = s.last.response.rect;
    const float each = (r.max_x - r.min_x) / 3.0f;
    h.click(r.min_x + each * (target + 0.5f), (r.min_y + r.max_y) * 0.5f, [&] { s.draw(h.ui()); });
    EXPECT_EQ(s.picked, target);  // the selected station is reported again too
    EXPECT_EQ(s.selection.index, 1u);
  }
}

TEST(Rail, ArrowKeysMoveWithoutWrapping) {
  struct Case {
    RailSelection from;
    int32_t key;
    size_t want;
  };
  const Case cases[] = {
      {RailSelection::selected(1), SDLK_LEFT, 0}, {RailSelection::selected(0), SDLK_LEFT, 0},
      {RailSelection::selected(2), SDLK_RIGHT, 2}, {RailSelection::mixed(), SDLK_LEFT, 2},
      {RailSelection::mixed(), SDLK_RIGHT, 0},
  };
  for (const Case& c : cases) {
    KitHarness h;
    Sample s;
    s.selection = c.from;
    h.step([&] { s.draw(h.ui()); });
    toolkit::request_focus(h.ui(), s.last.response.id);
    s.picked.reset();
    h.tap(c.key, 0, [&] { s.draw(h.ui()); });
    EXPECT_EQ(s.picked, c.want) << c.key;
  }
}

TEST(Rail, KeysAreIgnoredUnfocusedAndEnterPicksNothing) {
  KitHarness h;
  Sample s;
  h.step([&] { s.draw(h.ui()); });
  h.tap(SDLK_LEFT, 0, [&] { s.draw(h.ui()); });
  EXPECT_FALSE(s.picked.has_value());
  toolkit::request_focus(h.ui(), s.last.response.id);
  h.tap(SDLK_RETURN, 0, [&] { s.draw(h.ui()); });
  h.tap(SDLK_SPACE, 0, [&] { s.draw(h.ui()); });
  EXPECT_FALSE(s.picked.has_value());
}

TEST(Rail, StationWidths) {
  KitTheme k;
  EXPECT_FLOAT_EQ(rail_station_width(k, 0.0f), 37.2f);   // icon-only rails
  EXPECT_FLOAT_EQ(rail_station_width(k, 200.0f), 92.0f);  // wide text overflows
  EXPECT_EQ(rail_station_at(-5.0f, 0.0f, 90.0f, 3), 0u);
  EXPECT_EQ(rail_station_at(95.0f, 0.0f, 90.0f, 3), 2u);
}

}  // namespace
}  // namespace quorble::ui::components
