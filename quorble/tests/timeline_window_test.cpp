// The Timeline panel in the editor window: rows clicked and shift-clicked,
// the label column dragged and the ruler scrubbed with synthetic pointer
// events; the selection, the playhead's pixels and the composition frame
// agree with what the pointer did.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app_harness.h"
#include "core/composition/composition.h"
#include "export/coordinator/coordinator.h"
#include "test_support.h"
#include "ui/panels/timeline/rows.h"

namespace quorble::app {
namespace {

using testing::AppFrame;
using testing::AppHarness;
using testing::app_harness_unavailable;

#define SKIP_WITHOUT_DISPLAY() \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why

void timeline_move(AppHarness& h, float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<int>(x);
  e.motion.y = static_cast<int>(y);
  h.push(e);
  h.step();
}

void timeline_button(AppHarness& h, float x, float y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<int>(x);
  e.button.y = static_cast<int>(y);
  h.push(e);
  h.step();
}

void timeline_click(AppHarness& h, float x, float y) {
  timeline_move(h, x, y);
  timeline_button(h, x, y, true);
  timeline_button(h, x, y, false);
  h.step();
}

void timeline_shift(AppHarness& h, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = SDLK_LSHIFT;
  e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
  e.key.keysym.mod = down ? KMOD_LSHIFT : 0;
  h.push(e);
  h.step();
}

void timeline_dump(const AppFrame& frame, const char* name) {
  const char* dir = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!dir || frame.ui.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(dir) / name, frame.ui.pixels.data(),
                                              frame.ui.width, frame.ui.height);
}

TEST(TimelineWindow, RowsSelectColumnResizesAndRulerScrubs) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  auto& state = h.app().state;
  state.is_playing = false;
  // The default layout gives the Timeline a narrow group: a narrow label
  // column and a low zoom keep the ruler's first seconds in view.
  state.timeline.layer_column_width = 100.0f;
  state.timeline.pixels_per_second = 40.0f;
  // The toolbar takes the top of the narrow group: folded layers keep
  // three layer rows in view.
  for (const core::EntityId layer : h.app().application.composition().scene_graph.layer_order) {
    state.timeline.collapsed_layers.insert(layer);
  }
  for (int i = 0; i < 3; ++i) h.step();
  ASSERT_TRUE(state.timeline.track_area) << "the Timeline tab was not drawn";
  ASSERT_TRUE(state.timeline.ruler_mapping);
  const auto& composition = h.app().application.composition();
  const auto rows = ui::panels::timeline::build_timeline_rows(composition, state.timeline.collapsed_layers);
  std::vector<std::size_t> layer_rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].property) layer_rows.push_back(i);
  }
  ASSERT_GE(layer_rows.size(), 3u);

  const auto area = *state.timeline.track_area;  // left, top, right, bottom
  const float scale = state.effective_ui_scale;
  const float header = 18.0f * scale;
  const float row_h = 22.0f * scale * state.timeline.row_density;
  const float label_x = area[0] - 40.0f * scale;
  auto row_y = [&](std::size_t i) { return area[1] + header + (static_cast<float>(i) + 0.5f) * row_h; };

  // A plain click on the first layer row, then a shift-click two layers down.
  timeline_click(h, label_x, row_y(layer_rows[0]));
  timeline_dump(h.step(), "timeline_first_click.png");
  ASSERT_EQ(state.selection.layers, std::vector{rows[layer_rows[0]].entity});
  EXPECT_EQ(state.selection.primary, rows[layer_rows[0]].entity);
  timeline_shift(h, true);
  timeline_click(h, label_x, row_y(layer_rows[2]));
  timeline_shift(h, false);
  EXPECT_EQ(state.selection.layers.size(), 3u);
  EXPECT_EQ(state.selection.primary, rows[layer_rows[2]].entity);
  EXPECT_EQ(state.timeline.selection_anchor, rows[layer_rows[0]].entity);
  AppFrame selected = h.step();
  timeline_dump(selected, "timeline_selected.png");

  // Dragging the column divider right widens the label column.
  const float width_before = state.timeline.layer_column_width;
  const float edge = area[0];
  const float y_mid = (area[1] + area[3]) * 0.5f;
  timeline_move(h, edge, y_mid);
  timeline_button(h, edge, y_mid, true);
  for (int i = 1; i <= 5; ++i) timeline_move(h, edge + 12.0f * i, y_mid);
  timeline_button(h, edge + 60.0f, y_mid, false);
  h.step();
  EXPECT_NEAR(state.timeline.layer_column_width, width_before + 60.0f / scale, 1.0f);
  ASSERT_TRUE(state.timeline.track_area);
  EXPECT_NEAR((*state.timeline.track_area)[0], edge + 60.0f, 1.0f);

  // Scrubbing the ruler seeks to the frame under the pointer; the playhead
  // is drawn there and the composition frame changes.
  const AppFrame before = h.step();
  const auto [origin, pps] = *state.timeline.ruler_mapping;
  const float ruler_y = (*state.timeline.track_area)[1] + header * 0.5f;
  const float target_x = origin + 1.0f * pps;
  ASSERT_LT(target_x, (*state.timeline.track_area)[2] - 10.0f);
  timeline_move(h, target_x, ruler_y);
  timeline_button(h, target_x, ruler_y, true);
  timeline_button(h, target_x, ruler_y, false);
  for (int i = 0; i < 4; ++i) h.step();
  const double fps = composition.config.frame_rate;
  EXPECT_NEAR(state.current_time, 1.0, 1.0 / fps + 1e-9);
  EXPECT_DOUBLE_EQ(state.current_time * fps, std::round(state.current_time * fps));
  const AppFrame after = h.step();
  timeline_dump(after, "timeline_scrubbed.png");
  EXPECT_NE(before.composition.pixels, after.composition.pixels);
  // The playhead line: a column of near-white pixels from below the ruler
  // to the bottom of the row area, where the ruler mapping puts the time.
  const auto [origin_now, pps_now] = *state.timeline.ruler_mapping;
  const int px = static_cast<int>(std::lround(origin_now + static_cast<float>(state.current_time) * pps_now));
  const auto& track = *state.timeline.track_area;
  const int top = static_cast<int>(track[1] + header) + 2;
  const int bottom = static_cast<int>(track[3]) - 12;
  ASSERT_LT(top, bottom);
  int best = 0;
  for (int x = px - 2; x <= px + 2; ++x) {
    int bright = 0;
    for (int y = top; y < bottom; ++y) {
      const auto p = after.ui.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      if (p[0] > 220 && p[1] > 220 && p[2] > 220) ++bright;
    }
    best = std::max(best, bright);
  }
  EXPECT_GE(best, (bottom - top) * 8 / 10) << "no playhead line near x " << px;
  EXPECT_TRUE(h.validation_messages().empty());
}

}  // namespace
}  // namespace quorble::app
