// The window's GPU context: surface format and size from the window, resize
// with clamping, and the preflight that a windowed context skips. Needs an
// X server: scripts/test.sh starts a private Xvfb; without DISPLAY the test
// is skipped.
#include <SDL.h>

#include <cstdlib>
#include <thread>

#include "window_test_support.h"

#include "render/gpu_context.h"

#include <gtest/gtest.h>

namespace quorble::render {
namespace {

TEST(WindowGpuContext, ConfiguresTheSurfaceAndFollowsResizes) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set; scripts/test.sh runs this under Xvfb";
  ASSERT_EQ(render::testing::init_sdl_video(), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("Quorble Context Test", SDL_WINDOWPOS_UNDEFINED,
                                        SDL_WINDOWPOS_UNDEFINED, 80, 60, SDL_WINDOW_VULKAN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    // Off the main thread the window's native handle is not to be had.
    std::string refused;
    std::thread([&] {
      auto off_main = GpuContext::create(window);
      refused = off_main ? std::string("created") : off_main.error();
    }).join();
    EXPECT_TRUE(refused.starts_with("Failed to create surface target: ")) << refused;
  }
  {
    auto made = GpuContext::create(window, {.validation = true});
    ASSERT_TRUE(made) << made.error();
    auto context = *made;
    EXPECT_FALSE(context->headless());
    EXPECT_EQ(context->get_size(), (std::pair<std::uint32_t, std::uint32_t>{80, 60}));
    const auto format = context->get_format();
    EXPECT_TRUE(format == gpu::TextureFormat::Bgra8Unorm || format == gpu::TextureFormat::Rgba8Unorm)
        << gpu::format_name(format);
    context->resize(0, 500);
    EXPECT_EQ(context->get_size(), (std::pair<std::uint32_t, std::uint32_t>{80, 60}));
    context->resize(100, 70);
    EXPECT_EQ(context->get_size(), (std::pair<std::uint32_t, std::uint32_t>{100, 70}));
    EXPECT_TRUE(context->verify_headless_offscreen_rendering());
    (void)context->device.poll(gpu::PollMode::Wait);
    const auto messages = context->instance.take_validation_messages();
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
}  // namespace quorble::render
