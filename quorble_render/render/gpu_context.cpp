#include "render/gpu_context.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>

#include "render/capture.h"

namespace quorble::render {

namespace {

gpu::Features optional_features(const gpu::Adapter& adapter, bool timestamps) {
  const gpu::Features offered = adapter.features();
  gpu::Features wanted;
  if (timestamps && offered.contains(gpu::Feature::TimestampQueryInsideEncoders)) {
    wanted.insert(gpu::Feature::TimestampQuery);
    wanted.insert(gpu::Feature::TimestampQueryInsideEncoders);
  }
  if (offered.contains(gpu::Feature::TextureCompressionBc))
    wanted.insert(gpu::Feature::TextureCompressionBc);
  return wanted;
}

}  // namespace

gpu::Limits GpuContext::required_limits() {
  gpu::Limits l;
  l.max_texture_dimension_1d = 8192;
  l.max_texture_dimension_2d = 8192;
  l.max_texture_dimension_3d = 2048;
  l.max_texture_array_layers = 256;
  l.max_bind_groups = 4;
  l.max_bindings_per_bind_group = 1000;
  l.max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  l.max_dynamic_storage_buffers_per_pipeline_layout = 4;
  l.max_sampled_textures_per_shader_stage = 16;
  l.max_samplers_per_shader_stage = 16;
  l.max_storage_buffers_per_shader_stage = 8;
  l.max_storage_textures_per_shader_stage = 4;
  l.max_uniform_buffers_per_shader_stage = 20;
  l.max_uniform_buffer_binding_size = 65536;
  l.max_storage_buffer_binding_size = 134217728;
  l.max_vertex_buffers = 8;
  l.max_vertex_attributes = 16;
  l.max_vertex_buffer_array_stride = 2048;
  l.max_buffer_size = 268435456;
  l.max_inter_stage_shader_variables = 16;
  l.min_uniform_buffer_offset_alignment = 256;
  l.min_storage_buffer_offset_alignment = 256;
  l.max_color_attachments = 8;
  l.max_color_attachment_bytes_per_sample = 32;
  l.max_compute_workgroup_storage_size = 16384;
  l.max_compute_invocations_per_workgroup = 256;
  l.max_compute_workgroup_size_x = 256;
  l.max_compute_workgroup_size_y = 256;
  l.max_compute_workgroup_size_z = 64;
  l.max_compute_workgroups_per_dimension = 65535;
  return l;
}

gpu::TextureFormat GpuContext::select_surface_format(std::span<const gpu::TextureFormat> formats) {
  using gpu::TextureFormat;
  for (TextureFormat wanted : {TextureFormat::Bgra8Unorm, TextureFormat::Rgba8Unorm})
    if (std::find(formats.begin(), formats.end(), wanted) != formats.end()) return wanted;
  for (TextureFormat f : formats)
    if (gpu::remove_srgb_suffix(f) == f) return f;
  return formats.empty() ? TextureFormat::Bgra8Unorm : formats.front();
}

std::pair<std::uint32_t, std::uint32_t> clamp_surface_size(std::uint32_t width, std::uint32_t height,
                                                           std::uint32_t max_side) {
  auto clamp = [&](std::uint32_t v) { return v == 0 ? 1u : std::min(v, std::max(max_side, 1u)); };
  return {clamp(width), clamp(height)};
}

tl::expected<std::shared_ptr<GpuContext>, std::string> GpuContext::create(SDL_Window* window,
                                                                          Options options) {
  int w = 0, h = 0;
  SDL_Vulkan_GetDrawableSize(window, &w, &h);
  const auto window_w = static_cast<std::uint32_t>(std::max(w, 0));
  const auto window_h = static_cast<std::uint32_t>(std::max(h, 0));

  auto instance = gpu::Instance::create({.validation = options.validation});
  if (!instance) return tl::make_unexpected("Failed to create surface: " + instance.error().message);
  // The window system hands out the window's native handle to the main
  // thread only (the thread whose id is the process id).
  if (::gettid() != ::getpid())
    return tl::make_unexpected(std::string(
        "Failed to create surface target: the window's native handle is only available on the main thread"));
  auto surface = instance->create_surface(window);
  if (!surface) return tl::make_unexpected("Failed to create surface: " + surface.error().message);
  auto adapter = instance->request_adapter(
      {.power_preference = gpu::PowerPreference::HighPerformance, .compatible_surface = &*surface});
  if (!adapter) return tl::make_unexpected("Failed to request adapter: " + adapter.error().message);

  auto ctx = std::make_shared<GpuContext>();
  ctx->adapter_info = adapter->info();
  gpu::DeviceDescriptor desc;
  desc.required_features = optional_features(*adapter, true);
  desc.required_limits = required_limits();
  auto device = adapter->request_device(desc);
  if (!device) return tl::make_unexpected("Failed to request device: " + device.error().message);

  const auto caps = surface->get_capabilities(*adapter);
  const gpu::TextureFormat format = select_surface_format(caps.formats);
  const std::uint32_t max_side = device->limits().max_texture_dimension_2d;
  const auto [cw, ch] = clamp_surface_size(window_w, window_h, max_side);
  if (cw != window_w || ch != window_h)
    spdlog::warn("Window size {}x{} exceeds GPU surface limit {}. Clamped to {}x{}.", window_w,
                 window_h, max_side, cw, ch);

  gpu::SurfaceConfiguration config;
  config.usage = gpu::TextureUsage::RenderAttachment;
  config.format = format;
  config.width = cw;
  config.height = ch;
  config.present_mode = gpu::PresentMode::Fifo;
  config.desired_maximum_frame_latency = 2;
  config.alpha_mode = caps.alpha_modes.empty() ? gpu::CompositeAlphaMode::Auto : caps.alpha_modes.front();
  if (auto configured = surface->configure(*device, config); !configured)
    return tl::make_unexpected("Failed to configure surface: " + configured.error().message);

  ctx->instance = *instance;
  ctx->device = *device;
  ctx->queue = device->queue();
  ctx->surface = *surface;
  ctx->format = format;
  ctx->timestamp_period = ctx->queue.get_timestamp_period();
  ctx->surface_config_ = config;
  ctx->size_ = {cw, ch};
  return ctx;
}

tl::expected<std::shared_ptr<GpuContext>, std::string> GpuContext::create_headless(
    std::uint32_t width, std::uint32_t height, Options options) {
  auto instance = gpu::Instance::create({.validation = options.validation});
  if (!instance) return tl::make_unexpected("Failed to request adapter: " + instance.error().message);
  auto adapter = instance->request_adapter({.power_preference = gpu::PowerPreference::HighPerformance});
  if (!adapter) return tl::make_unexpected("Failed to request adapter: " + adapter.error().message);
  auto ctx = std::make_shared<GpuContext>();
  ctx->adapter_info = adapter->info();
  gpu::DeviceDescriptor desc;
  desc.label = "Headless Device";
  desc.required_features = optional_features(*adapter, options.timestamps);
  desc.required_limits = required_limits();
  auto device = adapter->request_device(desc);
  if (!device) return tl::make_unexpected(device.error().message);
  ctx->instance = *instance;
  ctx->device = *device;
  ctx->queue = device->queue();
  ctx->format = gpu::TextureFormat::Rgba8Unorm;
  ctx->timestamp_period = ctx->queue.get_timestamp_period();
  ctx->size_ = {width, height};
  return ctx;
}

gpu::TextureFormat GpuContext::get_format() const {
  std::lock_guard lock(surface_mutex_);
  return surface_config_ ? surface_config_->format : format;
}

std::pair<std::uint32_t, std::uint32_t> GpuContext::get_size() const {
  std::lock_guard lock(size_mutex_);
  return size_;
}

void GpuContext::resize(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return;
  const std::uint32_t max_side = max_texture_dimension_2d();
  const auto clamped = clamp_surface_size(width, height, max_side);
  if (clamped.first != width || clamped.second != height)
    spdlog::warn("Resize {}x{} exceeds GPU surface limit {}. Clamped to {}x{}.", width, height,
                 max_side, clamped.first, clamped.second);
  {
    std::lock_guard lock(size_mutex_);
    size_ = clamped;
  }
  std::lock_guard lock(surface_mutex_);
  if (!surface_config_) return;
  surface_config_->width = clamped.first;
  surface_config_->height = clamped.second;
  if (surface) {
    if (auto configured = surface->configure(device, *surface_config_); !configured)
      spdlog::warn("surface reconfiguration failed: {}", configured.error().message);
  }
}

tl::expected<void, std::string> GpuContext::verify_headless_offscreen_rendering() const {
  if (surface) return {};
  auto texture = device.create_texture({.label = "Headless Export Preflight Texture",
                                        .size = {1, 1, 1},
                                        .format = gpu::TextureFormat::Rgba8Unorm,
                                        .usage = gpu::TextureUsage::CopySrc |
                                                 gpu::TextureUsage::RenderAttachment});
  if (!texture) return tl::make_unexpected(texture.error().message);
  auto view = texture->create_view();
  if (!view) return tl::make_unexpected(view.error().message);
  auto encoder = device.create_command_encoder("Headless Export Preflight Encoder");
  if (!encoder) return tl::make_unexpected(encoder.error().message);
  {
    gpu::RenderPassColorAttachment a{*view};
    a.clear_value = {32.0 / 255.0, 64.0 / 255.0, 128.0 / 255.0, 1.0};
    auto pass = encoder->begin_render_pass({"Headless Export Preflight Clear", {a}});
    if (!pass) return tl::make_unexpected(pass.error().message);
    pass->end();
  }
  auto commands = encoder->finish();
  if (!commands) return tl::make_unexpected(commands.error().message);
  if (auto s = queue.submit(*commands); !s) return tl::make_unexpected(s.error().message);
  auto image = capture_texture_to_image(device, queue, *texture, 1, 1);
  if (!image) return tl::make_unexpected(image.error());
  return check_preflight_pixel(image->pixel(0, 0), adapter_info);
}

tl::expected<void, std::string> check_preflight_pixel(const std::array<std::uint8_t, 4>& pixel,
                                                      const gpu::AdapterInfo& adapter) {
  static constexpr std::array<std::uint8_t, 4> kExpected{32, 64, 128, 255};
  bool ok = true;
  for (std::size_t i = 0; i < 4; ++i)
    ok = ok && std::abs(int{pixel[i]} - int{kExpected[i]}) <= 1;
  if (ok) {
    spdlog::debug("Headless offscreen preflight passed: pixel={}", bytes_list(pixel));
    return {};
  }
  return tl::make_unexpected("Headless offscreen preflight read back " + bytes_list(pixel) +
                             ", expected " + bytes_list(kExpected) + " (adapter: " +
                             gpu::debug_string(adapter) + ")");
}

}  // namespace quorble::render
