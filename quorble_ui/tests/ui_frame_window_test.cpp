// The editor frame in a real window: the default layout with every
// stand-in panel, then a separator and a tab dragged and a toast closed by
// synthetic pointer events through SDL's queue, each checked in the
// read-back frame, the draw lists and the dock model. Needs an X server
// (skipped without DISPLAY).
#include <imgui.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "editor_state/editor_state.h"
#include "ui/dock/docking.h"
#include "ui/frame/frame_steps.h"
#include "ui/notifications.h"
#include "window_harness.h"

namespace quorble::ui {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 640;

using editor_state::DockLeaf;
using editor_state::DockSplit;
using editor_state::Tab;

class FrameWindow {
 public:
  FrameWindow()
      : harness(kWidth, kHeight,
                renderer::text_code_points({"Ready Target: 0 layers Viewport Timeline Project Effects Library "
                                            "Inspector Align Sequence Layers Graph Editor Expression Script Editor "
                                            "File Edit View Help Information Warning Success Error x 0123456789"})) {
    state.ui_language = editor_state::UiLanguage::English;
  }

  render::RgbaImage step() {
    return harness.step([&] {
      frame::draw_ui_frame(harness.ui().toolkit(), comp, nullptr, state, history, 0, 0, 0, nullptr);
      draw_notifications(harness.ui().toolkit(), state);
    });
  }
  void motion(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(x);
    e.motion.y = static_cast<int>(y);
    harness.push(e);
  }
  void button(float x, float y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(x);
    e.button.y = static_cast<int>(y);
    harness.push(e);
  }
  // Press at `from`, move to `to` in steps, release there; a frame per event.
  void drag(ImVec2 from, ImVec2 to) {
    motion(from.x, from.y);
    step();
    button(from.x, from.y, true);
    step();
    for (int i = 1; i <= 4; ++i) {
      motion(from.x + (to.x - from.x) * i / 4.0f, from.y + (to.y - from.y) * i / 4.0f);
      step();
    }
    button(to.x, to.y, false);
    step();
    step();
  }
  dock::LeafLayout leaf_showing(Tab tab) {
    for (const auto& l : dock::last_dock_layout(harness.ui().toolkit()).leaves) {
      const auto& lf = std::get<DockLeaf>(state.dock_state.main_tree()->nodes.at(l.node));
      if (lf.tabs.at(lf.active) == tab) return l;
    }
    ADD_FAILURE() << "no group shows " << editor_state::tab_name(tab);
    return {};
  }
  std::size_t draw_vertices() const {
    const ImDrawData* d = harness_ui_draw_data();
    return d ? static_cast<std::size_t>(d->TotalVtxCount) : 0;
  }

  testing::WindowHarness harness;
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;

 private:
  const ImDrawData* harness_ui_draw_data() const { return const_cast<testing::WindowHarness&>(harness).ui().draw_data(); }
};

bool same(const std::array<uint8_t, 4>& a, const std::array<uint8_t, 4>& b, int tolerance = 2) {
  for (int c = 0; c < 4; ++c) {
    if (std::abs(a[c] - b[c]) > tolerance) return false;
  }
  return true;
}

TEST(UiFrameWindow, DefaultLayoutDragsAndAToastClose) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  FrameWindow w;
  ASSERT_EQ(w.harness.error, "");
  w.step();
  const render::RgbaImage first = w.step();
  ASSERT_EQ(w.harness.error, "");
  ASSERT_EQ(first.width, static_cast<uint32_t>(kWidth));

  // Every group of the default layout was laid out and drawn.
  const auto layout = dock::last_dock_layout(w.harness.ui().toolkit());
  ASSERT_EQ(layout.leaves.size(), 4u);
  EXPECT_GT(w.draw_vertices(), 300u);
  const auto viewport = w.leaf_showing(Tab::Viewport);
  const auto timeline = w.leaf_showing(Tab::Timeline);
  // A tab bar and the body below it differ; the active tab differs from the bar.
  const auto& vt = viewport.tabs.at(0);
  const auto bar_px = first.pixel(static_cast<uint32_t>(vt.max.x + 20), static_cast<uint32_t>(vt.min.y + 3));
  const auto tab_px = first.pixel(static_cast<uint32_t>(vt.max.x - 3), static_cast<uint32_t>(vt.min.y + 10));
  const auto body_px = first.pixel(static_cast<uint32_t>(viewport.body.max.x - 20),
                                   static_cast<uint32_t>(viewport.body.max.y - 20));
  EXPECT_FALSE(same(bar_px, body_px));
  EXPECT_FALSE(same(bar_px, tab_px));

  // The first frame is kept as a reference image.
  const auto reference = std::filesystem::path(QUORBLE_TEST_DATA_DIR) / "ui_frame_default.png";
  if (!std::filesystem::exists(reference)) {
    stbi_write_png(reference.c_str(), kWidth, kHeight, 4, first.pixels.data(), kWidth * 4);
  } else {
    int rw = 0, rh = 0, rc = 0;
    stbi_uc* stored = stbi_load(reference.c_str(), &rw, &rh, &rc, 4);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(rw, kWidth);
    int differing = 0;
    for (int i = 0; i < kWidth * kHeight * 4; ++i) differing += std::abs(stored[i] - first.pixels[i]) > 8;
    stbi_image_free(stored);
    // Glyph edges may move by a bit between rasterisers; the layout may not.
    EXPECT_LT(differing, kWidth * kHeight * 4 / 200);
  }

  // The root separator dragged far left stops 120 points from the edge.
  const auto root = std::find_if(layout.separators.begin(), layout.separators.end(),
                                 [](const auto& s) { return s.node == 0; });
  ASSERT_NE(root, layout.separators.end());
  const float sx = (root->rect.min.x + root->rect.max.x) * 0.5f;
  const float sy = (root->rect.min.y + root->rect.max.y) * 0.5f;
  w.drag(ImVec2(sx, sy), ImVec2(5.0f, sy));
  const auto& split = std::get<DockSplit>(w.state.dock_state.main_tree()->nodes.at(0));
  EXPECT_NEAR(split.fraction * (split.rect.max.x - split.rect.min.x), 120.0f, 0.5f);
  const render::RgbaImage after_separator = w.step();
  const auto moved = dock::last_dock_layout(w.harness.ui().toolkit());
  const auto root_after = std::find_if(moved.separators.begin(), moved.separators.end(),
                                       [](const auto& s) { return s.node == 0; });
  ASSERT_NE(root_after, moved.separators.end());
  EXPECT_NEAR((root_after->rect.min.x + root_after->rect.max.x) * 0.5f, split.rect.min.x + 120.0f, 0.5f);
  // Where the viewport's body now starts the old frame showed the left column.
  const auto new_viewport = w.leaf_showing(Tab::Viewport);
  EXPECT_LT(new_viewport.body.min.x, viewport.body.min.x - 60.0f);

  // The Graph Editor tab dropped onto the viewport's right zone splits it.
  const auto tl = w.leaf_showing(Tab::Timeline);
  const auto& graph = tl.tabs.at(1);
  w.drag(ImVec2((graph.min.x + graph.max.x) * 0.5f, (graph.min.y + graph.max.y) * 0.5f),
         ImVec2(new_viewport.body.max.x - 15.0f, (new_viewport.body.min.y + new_viewport.body.max.y) * 0.5f));
  const auto* tree = w.state.dock_state.main_tree();
  const auto& vsplit = std::get<DockSplit>(tree->nodes.at(new_viewport.node));
  EXPECT_EQ(vsplit.orientation, editor_state::SplitOrientation::Horizontal);
  EXPECT_EQ(std::get<DockLeaf>(tree->nodes.at(2 * new_viewport.node + 2)).tabs, std::vector<Tab>{Tab::GraphEditor});
  const render::RgbaImage after_tab = w.step();
  const auto graph_leaf = w.leaf_showing(Tab::GraphEditor);
  ASSERT_EQ(graph_leaf.tabs.size(), 1u);
  // The new group's active tab is painted like the viewport's.
  const auto& gt = graph_leaf.tabs[0];
  EXPECT_TRUE(same(after_tab.pixel(static_cast<uint32_t>(gt.max.x - 3), static_cast<uint32_t>(gt.min.y + 10)),
                   after_tab.pixel(static_cast<uint32_t>(w.leaf_showing(Tab::Viewport).tabs[0].max.x - 3),
                                   static_cast<uint32_t>(gt.min.y + 10))));
  EXPECT_EQ(dock::last_dock_layout(w.harness.ui().toolkit()).leaves.size(), 5u);
  EXPECT_FALSE(editor_state::check_dock_state(w.state.dock_state));
  (void)after_separator;
  (void)timeline;

  // A toast, closed by a click on its button.
  const render::RgbaImage before_toast = w.step();
  w.state.push_toast(editor_state::ToastSeverity::Warning, "Warning", 30.0f);
  w.step();
  w.step();
  const auto cards = last_toast_layout(w.harness.ui().toolkit());
  ASSERT_EQ(cards.size(), 1u);
  const render::RgbaImage with_toast = w.step();
  const uint32_t cx = static_cast<uint32_t>(cards[0].min_x + 1.5f);
  const uint32_t cy = static_cast<uint32_t>((cards[0].min_y + cards[0].max_y) * 0.5f);
  // The accent bar along the card's left edge.
  EXPECT_FALSE(same(with_toast.pixel(cx, cy), before_toast.pixel(cx, cy)));
  w.motion(cards[0].close_x, cards[0].close_y);
  w.step();
  w.button(cards[0].close_x, cards[0].close_y, true);
  w.step();
  w.button(cards[0].close_x, cards[0].close_y, false);
  w.step();
  EXPECT_TRUE(w.state.toasts.empty());
  const render::RgbaImage closed = w.step();
  EXPECT_TRUE(same(closed.pixel(cx, cy), before_toast.pixel(cx, cy)));
  EXPECT_TRUE(last_toast_layout(w.harness.ui().toolkit()).empty());

  const auto messages = w.harness.validation_messages();
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
}

}  // namespace
}  // namespace quorble::ui
