#pragma once

// The app harness: the whole editor (`GuiApp` with its event loop) in this
// process, in an SDL window under the test command's private Xvfb, with
// the GPU's validation layer on. Tests push synthetic SDL events, step
// frames through the real loop and read each frame back: the UI as the
// painter drew it (an offscreen copy of the window's frame), the draw lists,
// and the composition texture. Tests call `app_harness_unavailable()` first
// and skip without DISPLAY; the test command gives every run private XDG
// folders.

#include <SDL.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/event_loop.h"
#include "app/gui_app.h"
#include "logging/logging.h"
#include "render/capture.h"
#include "window_test_support.h"

namespace quorble::app::testing {

inline const char* app_harness_unavailable() {
  return std::getenv("DISPLAY") ? nullptr : "DISPLAY is not set; scripts/test.sh runs this under Xvfb";
}

// The sample the build wrote.
inline std::filesystem::path sample_file() { return QUORBLE_SAMPLE_FILE; }

struct AppFrame {
  // The window's frame as drawn (RGBA).
  render::RgbaImage ui;
  // The composition texture (RGBA, its own size).
  render::RgbaImage composition;
};

struct AppHarnessOptions {
  int width = 1024;
  int height = 640;
  // Opened after start-up as the command-line argument is.
  std::optional<std::filesystem::path> project = sample_file();
  AudioOpener open_audio;
};

class AppHarness {
 public:
  explicit AppHarness(AppHarnessOptions options = {}) : width_(options.width), height_(options.height) {
    // The log of the whole test process goes to the private state folder.
    logging::init();
    if (render::testing::init_sdl_video() != 0) {
      error = std::string("SDL: ") + SDL_GetError();
      return;
    }
    auto loop = EventLoop::create();
    if (!loop) {
      error = loop.error().to_string();
      return;
    }
    loop_ = std::move(*loop);
    window_ = SDL_CreateWindow("Quorble", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width_, height_,
                               SDL_WINDOW_VULKAN | SDL_WINDOW_HIDDEN);
    if (!window_) {
      error = std::string("window: ") + SDL_GetError();
      return;
    }
    GuiAppOptions app_options;
    app_options.gpu_validation = true;
    app_options.samples_dir = sample_file().parent_path();
    app_options.open_audio = options.open_audio;
    // Test processes run side by side: each editor listens on a socket of
    // its own.
    char folder[] = "/tmp/quorble-ipc-XXXXXX";
    if (::mkdtemp(folder)) {
      ipc_folder_ = folder;
      app_options.ipc_socket = ipc_folder_ / "quorble.sock";
    }
    auto app = GuiApp::create(window_, loop_->proxy(), app_options);
    if (!app) {
      error = app.error().to_string();
      return;
    }
    app_ = std::move(*app);
    // The offscreen copy has the surface's format, so both share the
    // painter's pipeline.
    auto texture = app_->gpu->device.create_texture(
        {.label = "App Test Target",
         .size = {static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_), 1},
         .format = app_->gpu->get_format(),
         .usage = render::gpu::TextureUsage::RenderAttachment | render::gpu::TextureUsage::CopySrc});
    if (!texture) {
      error = texture.error().message;
      return;
    }
    app_->ui_readback_target = *texture;
    if (options.project) app_->open_project_argument(*options.project, window_);
  }

  ~AppHarness() {
    app_.reset();
    loop_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    if (!ipc_folder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(ipc_folder_, ec);
    }
  }

  // Where the editor's automation socket listens.
  std::filesystem::path ipc_socket() const { return ipc_folder_ / "quorble.sock"; }

  GuiApp& app() { return *app_; }
  EventLoop& loop() { return *loop_; }
  SDL_Window* window() const { return window_; }
  std::uint32_t window_id() const { return SDL_GetWindowID(window_); }

  // Queues an event as the window system would; window-bound events get
  // the editor window's id unless they name another.
  void push(SDL_Event event) {
    const std::uint32_t id = window_id();
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!event.key.windowID) event.key.windowID = id;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (!event.button.windowID) event.button.windowID = id;
        break;
      case SDL_MOUSEMOTION:
        if (!event.motion.windowID) event.motion.windowID = id;
        break;
      case SDL_WINDOWEVENT:
        if (!event.window.windowID) event.window.windowID = id;
        break;
      default: break;
    }
    render::testing::mark_synthetic_pointer(event);
    SDL_PushEvent(&event);
  }

  // One pass of the real loop with a redraw, without sleeping; false once
  // the loop has exited.
  bool pump() {
    loop_->request_redraw();
    return loop_->pump(*app_, window_, false);
  }

  // Steps one frame and reads it back.
  AppFrame step() {
    AppFrame frame;
    if (!pump()) return frame;
    (void)app_->gpu->device.poll(render::gpu::PollMode::Wait);
    auto ui = render::capture_texture_to_image(app_->gpu->device, app_->gpu->queue, *app_->ui_readback_target,
                                               static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_));
    if (ui) {
      frame.ui = std::move(*ui);
      if (app_->gpu->get_format() == render::gpu::TextureFormat::Bgra8Unorm) {
        for (std::size_t i = 0; i + 3 < frame.ui.pixels.size(); i += 4) {
          std::swap(frame.ui.pixels[i], frame.ui.pixels[i + 2]);
        }
      }
    } else {
      error = ui.error();
    }
    if (const auto& texture = app_->renderer->resources.composition) {
      auto composition = render::capture_texture_to_image(app_->gpu->device, app_->gpu->queue, texture->texture,
                                                          texture->width, texture->height);
      if (composition) frame.composition = std::move(*composition);
    }
    return frame;
  }

  std::vector<std::string> validation_messages() { return app_->gpu->instance.take_validation_messages(); }

  std::string error;

 private:
  int width_;
  int height_;
  std::unique_ptr<EventLoop> loop_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<GuiApp> app_;
  std::filesystem::path ipc_folder_;
};

}  // namespace quorble::app::testing
