#pragma once

// The one object through which every GPU part of the editor reaches the
// device: instance, device, queue and, for the window, its surface. Shared
// by reference counting between the resource manager, the profiler and the
// renderer; a headless context (export, background rendering) has no
// surface and must pass its off-screen preflight before it renders a scene.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "render/gpu/gpu.h"

struct SDL_Window;

namespace quorble::render {

struct GpuContextOptions {
  // Loads the Khronos validation layer (tests).
  bool validation = false;
  // Asks a headless device for timestamp queries too (profiling a headless
  // renderer); the window's device always asks for them when offered.
  bool timestamps = false;
};

class GpuContext {
 public:
  using Options = GpuContextOptions;

  // The window's context; runs on the main thread. Errors: "Failed to
  // create surface target: ..." (called off the main thread), "Failed to
  // create surface: ...", "Failed to request adapter: ...", "Failed to
  // request device: ...".
  static tl::expected<std::shared_ptr<GpuContext>, std::string> create(SDL_Window* window,
                                                                       Options options = {});
  static tl::expected<std::shared_ptr<GpuContext>, std::string> create_headless(
      std::uint32_t width, std::uint32_t height, Options options = {});

  // The limit set every device is requested with.
  static gpu::Limits required_limits();

  // bgra8unorm, else rgba8unorm, else the first non-sRGB format, else the
  // first format.
  static gpu::TextureFormat select_surface_format(std::span<const gpu::TextureFormat> formats);

  gpu::TextureFormat get_format() const;
  std::pair<std::uint32_t, std::uint32_t> get_size() const;
  // Ignores a zero size; clamps to 1..the device's largest 2-D texture side
  // and reconfigures the surface.
  void resize(std::uint32_t width, std::uint32_t height);

  // Clears a 1 x 1 texture and reads it back; succeeds at once with a surface.
  tl::expected<void, std::string> verify_headless_offscreen_rendering() const;

  bool headless() const { return !surface; }
  std::uint32_t max_texture_dimension_2d() const { return device.limits().max_texture_dimension_2d; }

  gpu::AdapterInfo adapter_info;
  gpu::Instance instance;
  gpu::Device device;
  gpu::Queue queue;
  std::optional<gpu::Surface> surface;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  float timestamp_period = 1.0f;

 private:
  mutable std::mutex surface_mutex_;
  std::optional<gpu::SurfaceConfiguration> surface_config_;
  mutable std::mutex size_mutex_;
  std::pair<std::uint32_t, std::uint32_t> size_{1, 1};
};

// Each side clamped to 1..max (0 becomes 1).
std::pair<std::uint32_t, std::uint32_t> clamp_surface_size(std::uint32_t width, std::uint32_t height,
                                                           std::uint32_t max_side);

}  // namespace quorble::render

namespace quorble::render {
// The headless preflight's verdict on the pixel it read back: each byte
// within 1 of (32, 64, 128, 255).
tl::expected<void, std::string> check_preflight_pixel(const std::array<std::uint8_t, 4>& pixel,
                                                      const gpu::AdapterInfo& adapter);
}  // namespace quorble::render
