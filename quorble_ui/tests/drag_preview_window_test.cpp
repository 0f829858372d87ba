// The drag card painted through the real glue and painter: above the
// toolkit's windows, with its count badge only for several items.
#include <imgui.h>

#include <gtest/gtest.h>

#include "ui/theme/apply.h"
#include "ui/utils/drag_preview.h"
#include "window_harness.h"

namespace quorble::ui {
namespace {

bool is(const render::RgbaImage& image, int x, int y, theme::Color32 c) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2;
}

TEST(UiWindowDragPreview, TheCardFollowsThePointerAboveWindowsWithABadgeForSeveralItems) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(320, 200);
  ASSERT_EQ(h.error, "");
  const theme::AppTheme th = theme::theme(h.ui().toolkit());
  // The X server's pointer goes there too, so no later report of it moves
  // SDL's pointer elsewhere.
  SDL_WarpMouseInWindow(h.window(), 40, 40);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 40;
  motion.motion.y = 40;
  h.push(motion);
  struct Case {
    size_t count;
    bool badge;
  };
  ImVec2 pointer;
  for (const Case c : {Case{1, false}, Case{3, true}}) {
    const auto build = [&] {
      pointer = ImGui::GetIO().MousePos;
      // A window under the card: the card is painted above it.
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(320, 200));
      ImGui::Begin("##under", nullptr, ImGuiWindowFlags_NoDecoration);
      ImGui::End();
      utils::draw_pointer_drag_preview(h.ui().toolkit(), 0, "Layer 1", c.count);
    };
    h.step(build);
    const render::RgbaImage image = h.step(build);
    ASSERT_EQ(h.error, "");
    ASSERT_TRUE(ImGui::IsMousePosValid(&pointer));
    EXPECT_EQ(pointer.x, 40.0f);
    EXPECT_EQ(pointer.y, 40.0f);
    // The card's corner is 14 right and 16 below the pointer; inside its
    // left padding it shows the overlay surface.
    const int x0 = static_cast<int>(pointer.x) + 14;
    const int y0 = static_cast<int>(pointer.y) + 16;
    EXPECT_TRUE(is(image, x0 + 4, y0 + 6, th.core.surface_overlay)) << c.count;
    EXPECT_FALSE(is(image, x0 - 4, y0 + 6, th.core.surface_overlay)) << c.count;
    int accent = 0;
    for (int y = y0; y < std::min(200, y0 + 40); ++y) {
      for (int x = x0; x < 320; ++x) accent += is(image, x, y, th.core.accent) ? 1 : 0;
    }
    if (c.badge) {
      // A circle of radius 9 at least, less its text.
      EXPECT_GT(accent, 150) << c.count;
    } else {
      EXPECT_EQ(accent, 0) << c.count;
    }
  }
  const auto messages = h.validation_messages();
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
}

}  // namespace
}  // namespace quorble::ui
