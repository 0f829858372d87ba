// The SDL side of the window layout interface under the test X server (no
// window manager, so no frame border): sizes, placement and round trips.
#include "ui/renderer/sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "window_test_support.h"

namespace quorble::ui::renderer {
namespace {

TEST(SdlWindowHandle, ReportsTheWindowAndPlacesItsOuterCorner) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set; scripts/test.sh runs this under Xvfb";
  ASSERT_EQ(render::testing::init_sdl_video(), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("Quorble Window Handle Test", 40, 30, 120, 90, SDL_WINDOW_VULKAN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SdlWindowHandle handle(window);
  EXPECT_EQ(handle.inner_size(), (editor_state::PhysicalSize{120, 90}));
  EXPECT_DOUBLE_EQ(handle.scale_factor(), 1.0);
  EXPECT_FALSE(handle.is_maximized());
  ASSERT_FALSE(handle.monitors().empty());
  EXPECT_TRUE(handle.current_monitor());

  handle.set_outer_position({70, 50});
  SDL_PumpEvents();
  const auto position = handle.outer_position();
  ASSERT_TRUE(position);
  EXPECT_EQ(*position, (editor_state::PhysicalPosition{70, 50}));

  handle.request_inner_size({200, 100});
  SDL_PumpEvents();
  EXPECT_EQ(handle.inner_size(), (editor_state::PhysicalSize{200, 100}));
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
}  // namespace quorble::ui::renderer
