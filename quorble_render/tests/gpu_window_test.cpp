// Presenting to an SDL2 window. Needs an X server: scripts/test.sh starts a
// private Xvfb; run directly without DISPLAY the test is skipped.
#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstdlib>

#include "window_test_support.h"

#include "gpu_fixture.h"
#include "detached_work_wait.h"

namespace quorble::render::gpu::testing {
namespace {

class GpuWindowTest : public GpuTest {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set; scripts/test.sh runs this under Xvfb";
    ASSERT_EQ(render::testing::init_sdl_video(), 0) << SDL_GetError();
    sdl_started_ = true;
    window_ = SDL_CreateWindow("Quorble GPU Test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 48,
                               SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    GpuTest::SetUp();
  }

  void TearDown() override {
    surface_ = {};
    GpuTest::TearDown();
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_started_) SDL_Quit();
  }

  // Acquires, clears and presents one frame; reconfigures once when the
  // surface reports that the window changed.
  void present_frame(SurfaceConfiguration& config, const Color& color) {
    auto frame = surface_.get_current_texture();
    if (!frame && frame.error().kind == ErrorKind::SurfaceOutdated) {
      ASSERT_TRUE(surface_.configure(device, config));
      frame = surface_.get_current_texture();
    }
    ASSERT_TRUE(frame) << frame.error().message;
    EXPECT_EQ(frame->texture.format(), config.format);
    auto encoder = device.create_command_encoder("Frame Encoder");
    ASSERT_TRUE(encoder);
    {
      RenderPassColorAttachment a{view_of(frame->texture)};
      a.clear_value = color;
      auto pass = encoder->begin_render_pass({"Frame Pass", {a}});
      ASSERT_TRUE(pass) << pass.error().message;
    }
    auto cb = encoder->finish();
    ASSERT_TRUE(cb);
    ASSERT_TRUE(queue.submit(*cb));
    auto presented = surface_.present();
    ASSERT_TRUE(presented) << presented.error().message;
    ASSERT_TRUE(device.poll(PollMode::Poll));
  }

  SDL_Window* window_ = nullptr;
  bool sdl_started_ = false;
  Surface surface_;
};

TEST_F(GpuWindowTest, PresentsFramesAndSurvivesAResize) {
  auto surface = instance.create_surface(window_);
  ASSERT_TRUE(surface) << surface.error().message;
  surface_ = *surface;
  auto compatible = instance.request_adapter({.compatible_surface = &surface_});
  ASSERT_TRUE(compatible) << compatible.error().message;

  const SurfaceCapabilities caps = surface_.get_capabilities(adapter);
  ASSERT_FALSE(caps.formats.empty());
  ASSERT_NE(std::find(caps.present_modes.begin(), caps.present_modes.end(), PresentMode::Fifo),
            caps.present_modes.end());
  SurfaceConfiguration config;
  config.format = std::find(caps.formats.begin(), caps.formats.end(), TextureFormat::Bgra8Unorm) != caps.formats.end()
                      ? TextureFormat::Bgra8Unorm
                      : caps.formats.front();
  config.width = 64;
  config.height = 48;
  auto configured = surface_.configure(device, config);
  ASSERT_TRUE(configured) << configured.error().message;
  for (int i = 0; i < 3; ++i) present_frame(config, {0.1 * i, 0.2, 0.3, 1.0});

  SDL_SetWindowSize(window_, 96, 64);
  SDL_PumpEvents();
  int w = 0, h = 0;
  SDL_Vulkan_GetDrawableSize(window_, &w, &h);
  config.width = static_cast<uint32_t>(w);
  config.height = static_cast<uint32_t>(h);
  ASSERT_TRUE(surface_.configure(device, config));
  for (int i = 0; i < 3; ++i) present_frame(config, {0.5, 0.1 * i, 0.3, 1.0});

  // A surface texture must be presented before the next one is taken.
  auto first = surface_.get_current_texture();
  ASSERT_TRUE(first) << first.error().message;
  auto second = surface_.get_current_texture();
  EXPECT_FALSE(second);
  ASSERT_TRUE(surface_.present());
}

}  // namespace
}  // namespace quorble::render::gpu::testing
