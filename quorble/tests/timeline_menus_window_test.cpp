// The timeline's toolbar and menus in the editor window: the Play button
// clicked, a layer deleted from its row's context menu and a rectangle
// added from the Add Layer menu, all with synthetic pointer events; the
// playhead, the layers and the read-back composition follow.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app_harness.h"
#include "core/composition/composition.h"
#include "export/coordinator/coordinator.h"
#include "test_support.h"
#include "ui/panels/timeline/rows.h"
#include "ui/toolkit/widgets.h"

namespace quorble::app {
namespace {

using testing::AppFrame;
using testing::AppHarness;
using testing::app_harness_unavailable;

#define SKIP_WITHOUT_DISPLAY() \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why

void menus_move(AppHarness& h, float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<int>(x);
  e.motion.y = static_cast<int>(y);
  h.push(e);
  h.step();
}

void menus_button(AppHarness& h, float x, float y, bool down, std::uint8_t button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<int>(x);
  e.button.y = static_cast<int>(y);
  h.push(e);
  h.step();
}

void menus_click(AppHarness& h, float x, float y, std::uint8_t button = SDL_BUTTON_LEFT) {
  menus_move(h, x, y);
  menus_button(h, x, y, true, button);
  menus_button(h, x, y, false, button);
  h.step();
}

void menus_dump(const AppFrame& frame, const char* name) {
  const char* dir = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!dir || frame.ui.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(dir) / name, frame.ui.pixels.data(),
                                              frame.ui.width, frame.ui.height);
}

// The last widget of the frame with that label: menus are drawn after the
// panels.
std::optional<ui::toolkit::WidgetRecord> menus_find(AppHarness& h, std::string_view label) {
  std::optional<ui::toolkit::WidgetRecord> found;
  for (const auto& info : ui::toolkit::widget_infos(h.app().ui->toolkit())) {
    if (info.label == label) found = info;
  }
  return found;
}

void menus_click_widget(AppHarness& h, const ui::toolkit::WidgetRecord& r,
                        std::uint8_t button = SDL_BUTTON_LEFT) {
  menus_click(h, (r.bounds.min_x + r.bounds.max_x) * 0.5f, (r.bounds.min_y + r.bounds.max_y) * 0.5f, button);
}

void menus_settle(AppHarness& h) {
  auto& state = h.app().state;
  state.ui_language = editor_state::UiLanguage::English;
  state.is_playing = false;
  state.timeline.layer_column_width = 100.0f;
  state.timeline.pixels_per_second = 40.0f;
  for (int i = 0; i < 3; ++i) h.step();
}

TEST(TimelineMenusWindow, PlayButtonStartsThePlayhead) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  menus_settle(h);
  auto& state = h.app().state;
  const auto play = menus_find(h, "Play");
  ASSERT_TRUE(play) << "no Play button in the timeline toolbar";
  const double start = state.current_time;
  menus_click_widget(h, *play);
  menus_dump(h.step(), "timeline_toolbar_playing.png");
  for (int i = 0; i < 20 && state.current_time <= start; ++i) h.step();
  EXPECT_TRUE(state.is_playing);
  EXPECT_GT(state.current_time, start);
  const double later = state.current_time;
  for (int i = 0; i < 10; ++i) h.step();
  EXPECT_GT(state.current_time, later);
  EXPECT_TRUE(menus_find(h, "Pause"));
  EXPECT_TRUE(h.validation_messages().empty());
}

TEST(TimelineMenusWindow, RowContextMenuDeletesTheLayer) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  menus_settle(h);
  auto& state = h.app().state;
  ASSERT_TRUE(state.timeline.track_area) << "the Timeline tab was not drawn";
  const auto& composition = h.app().application.composition();
  const auto rows = ui::panels::timeline::build_timeline_rows(composition, state.timeline.collapsed_layers);
  ASSERT_FALSE(rows.empty());
  ASSERT_FALSE(rows[0].property);
  const core::EntityId target = rows[0].entity;
  const std::size_t layers_before = composition.scene_graph.layer_order.size();

  const auto area = *state.timeline.track_area;
  const float scale = state.effective_ui_scale;
  const float header = 18.0f * scale;
  const float row_h = 22.0f * scale * state.timeline.row_density;
  menus_click(h, area[0] - 40.0f * scale, area[1] + header + 0.5f * row_h, SDL_BUTTON_RIGHT);
  menus_dump(h.step(), "timeline_layer_menu.png");
  const auto del = menus_find(h, "Delete");
  ASSERT_TRUE(del) << "the layer menu did not open";
  EXPECT_TRUE(menus_find(h, "Pre-compose…"));
  menus_click_widget(h, *del);
  for (int i = 0; i < 3; ++i) h.step();
  EXPECT_FALSE(composition.get_layer(target));
  EXPECT_EQ(h.app().application.composition().scene_graph.layer_order.size(), layers_before - 1);
  EXPECT_FALSE(menus_find(h, "Delete"));
  EXPECT_TRUE(h.validation_messages().empty());
}

TEST(TimelineMenusWindow, AddLayerMenuAddsARectangleThatIsRendered) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  menus_settle(h);
  auto& state = h.app().state;
  const AppFrame before = h.step();
  const auto add = menus_find(h, "Add Layer");
  ASSERT_TRUE(add);
  ASSERT_TRUE(add->enabled);
  menus_click_widget(h, *add);
  menus_dump(h.step(), "timeline_add_layer_menu.png");
  const auto rectangle = menus_find(h, "Rectangle");
  ASSERT_TRUE(rectangle) << "the Add Layer menu did not open";
  menus_click_widget(h, *rectangle);
  for (int i = 0; i < 4; ++i) h.step();
  const auto& composition = h.app().application.composition();
  ASSERT_FALSE(composition.scene_graph.layer_order.empty());
  const core::EntityId top = composition.scene_graph.layer_order.front();
  ASSERT_TRUE(composition.get_layer(top));
  EXPECT_TRUE(composition.get_layer(top)->name.starts_with("Rectangle"));
  EXPECT_EQ(state.selection.primary, top);
  const AppFrame after = h.step();
  menus_dump(after, "timeline_rectangle_added.png");
  EXPECT_NE(before.composition.pixels, after.composition.pixels);
  EXPECT_TRUE(h.validation_messages().empty());
}

}  // namespace
}  // namespace quorble::app
