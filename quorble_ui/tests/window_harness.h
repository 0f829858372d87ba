#pragma once

// The window harness of the UI tests: an SDL window with our Vulkan surface
// (lavapipe, validation on) under the private Xvfb of the test command.
// Synthetic events go through SDL's queue (SDL_PushEvent) and the real glue;
// each step builds one frame, paints it both into the surface and into an
// offscreen texture, and reads the latter back as pixels next to the draw
// lists. Tests call `window_harness_unavailable()` first and skip without
// DISPLAY.

#include <SDL.h>
#include <imgui.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/capture.h"
#include "render/gpu_context.h"
#include "ui/renderer/ui_renderer.h"
#include "window_test_support.h"

namespace quorble::ui::testing {

inline const char* window_harness_unavailable() {
  return std::getenv("DISPLAY") ? nullptr : "DISPLAY is not set; scripts/test.sh runs this under Xvfb";
}

class WindowHarness {
 public:
  // Failures are recorded in `error`; a test asserts it is empty.
  WindowHarness(int width, int height, std::vector<uint32_t> code_points = {}) : width_(width), height_(height) {
    if (render::testing::init_sdl_video() != 0) {
      error = std::string("SDL: ") + SDL_GetError();
      return;
    }
    window_ = SDL_CreateWindow("Quorble UI Test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_VULKAN);
    if (!window_) {
      error = std::string("window: ") + SDL_GetError();
      return;
    }
    auto gpu = render::GpuContext::create(window_, {.validation = true});
    if (!gpu) {
      error = gpu.error();
      return;
    }
    gpu_ = *gpu;
    auto ui = renderer::UiRenderer::create(gpu_->device, gpu_->queue, gpu_->get_format(), renderer::find_ui_fonts(),
                                           std::move(code_points));
    if (!ui) {
      error = ui.error();
      return;
    }
    ui_ = std::move(*ui);
    ui_->set_window(window_);
    // The offscreen copy has the surface's format, so both passes share the
    // painter's pipeline.
    auto texture = gpu_->device.create_texture(
        {.label = "UI Test Target",
         .size = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1},
         .format = gpu_->get_format(),
         .usage = render::gpu::TextureUsage::RenderAttachment | render::gpu::TextureUsage::CopySrc});
    if (!texture) {
      error = texture.error().message;
      return;
    }
    offscreen_ = *texture;
  }

  ~WindowHarness() {
    ui_.reset();
    if (gpu_) (void)gpu_->device.poll(render::gpu::PollMode::Wait);
    gpu_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  SDL_Window* window() const { return window_; }
  renderer::UiRenderer& ui() { return *ui_; }
  render::GpuContext& gpu() { return *gpu_; }

  void push(SDL_Event event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) event.key.windowID = SDL_GetWindowID(window_);
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
      event.button.windowID = SDL_GetWindowID(window_);
    if (event.type == SDL_MOUSEMOTION) event.motion.windowID = SDL_GetWindowID(window_);
    render::testing::mark_synthetic_pointer(event);
    SDL_PushEvent(&event);
  }

  // Runs one frame: pumps SDL's queue through the glue, builds the UI and
  // paints it; returns the offscreen pixels (the window's surface gets the
  // same frame). Frames are 1/60 s apart.
  render::RgbaImage step(const std::function<void()>& build) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) ui_->handle_event(e, dropped_files);
    ui_->begin_frame(static_cast<float>(width_), static_cast<float>(height_), 1.0f, 1.0 / 60.0);
    build();
    render::RgbaImage image;
    auto view = offscreen_.create_view();
    auto encoder = gpu_->device.create_command_encoder("UI Test Frame");
    if (!view || !encoder) {
      error = "could not start the frame";
      return image;
    }
    if (auto drawn = ui_->end_frame_and_draw(gpu_->queue, *encoder, *view); !drawn) {
      error = drawn.error();
      return image;
    }
    // The same lists again into the window's surface, as the shell does.
    if (auto surface = gpu_->surface->get_current_texture()) {
      if (auto sv = surface->texture.create_view()) {
        (void)ui_->painter().draw(gpu_->queue, *encoder, *sv, ui_->draw_data());
      }
    }
    auto commands = encoder->finish();
    if (!commands) {
      error = commands.error().message;
      return image;
    }
    (void)gpu_->queue.submit(*commands);
    (void)gpu_->surface->present();
    auto captured = render::capture_texture_to_image(gpu_->device, gpu_->queue, offscreen_,
                                                     static_cast<uint32_t>(width_), static_cast<uint32_t>(height_));
    if (!captured) {
      error = captured.error();
      return image;
    }
    image = std::move(*captured);
    // Read-back bytes follow the texture's channel order; tests see RGBA.
    if (gpu_->get_format() == render::gpu::TextureFormat::Bgra8Unorm) {
      for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) std::swap(image.pixels[i], image.pixels[i + 2]);
    }
    return image;
  }

  std::vector<std::string> validation_messages() { return gpu_->instance.take_validation_messages(); }

  std::string error;
  std::vector<std::string> dropped_files;

 private:
  int width_;
  int height_;
  SDL_Window* window_ = nullptr;
  std::shared_ptr<render::GpuContext> gpu_;
  std::unique_ptr<renderer::UiRenderer> ui_;
  render::gpu::Texture offscreen_;
};

}  // namespace quorble::ui::testing
