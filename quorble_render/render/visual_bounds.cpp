#include "render/visual_bounds.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>

#include "core/composition/composition.h"

namespace quorble::render {

namespace {

// Both entry points keep workgroup-shared copies, so the storage record is
// touched once per workgroup and field. Alpha is clamped to 0..1, so the
// bit patterns order like the values.
constexpr std::string_view kReduction = R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1) buffer Bounds {
  uint peak;
  uint min_x;
  uint min_y;
  uint max_x;
  uint max_y;
} bounds;

shared uint group_peak;
shared uint group_min_x;
shared uint group_min_y;
shared uint group_max_x;
shared uint group_max_y;

void main() {
  ivec2 size = textureSize(source, 0);
  uvec2 p = gl_GlobalInvocationID.xy;
  bool in_range = p.x < uint(size.x) && p.y < uint(size.y);
  float alpha = in_range ? clamp(texelFetch(source, ivec2(p), 0).a, 0.0, 1.0) : 0.0;
  bool first = gl_LocalInvocationIndex == 0u;
#ifdef PEAK
  if (first) group_peak = 0u;
  barrier();
  if (in_range && alpha > 0.0) atomicMax(group_peak, floatBitsToUint(alpha));
  barrier();
  if (first) atomicMax(bounds.peak, group_peak);
#else
  if (first) {
    group_min_x = 0xFFFFFFFFu;
    group_min_y = 0xFFFFFFFFu;
    group_max_x = 0u;
    group_max_y = 0u;
  }
  barrier();
  float threshold = uintBitsToFloat(bounds.peak) * 0.01;
  if (in_range && alpha > 0.0 && alpha >= threshold) {
    atomicMin(group_min_x, p.x);
    atomicMin(group_min_y, p.y);
    atomicMax(group_max_x, p.x + 1u);
    atomicMax(group_max_y, p.y + 1u);
  }
  barrier();
  if (first && group_max_x > 0u) {
    atomicMin(bounds.min_x, group_min_x);
    atomicMin(bounds.min_y, group_min_y);
    atomicMax(bounds.max_x, group_max_x);
    atomicMax(bounds.max_y, group_max_y);
  }
#endif
}
)";

constexpr std::uint64_t kRecordBytes = 20;

std::uint32_t read_u32(std::span<const std::byte> bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t(bytes[at + i]) << (8 * i);
  return v;
}

}  // namespace

Measurement* VisualBounds::measurement_for(const gpu::Device& device) {
  if (!measurement) {
    auto made = Measurement::create(device);
    if (!made) {
      spdlog::warn("visible bounds cannot be measured: {}", made.error());
      return nullptr;
    }
    measurement = std::move(*made);
  }
  return &*measurement;
}

bool FrameKey::matches(const core::Composition& composition) const {
  return composition_id == composition.id &&
         version == composition.version_tracker.global_version() &&
         graph_revision == composition.structure_version &&
         time_bits == std::bit_cast<std::uint64_t>(composition.current_time);
}

std::optional<std::optional<PixelBounds>> PixelBoundsSlot::get() const {
  const std::lock_guard lock(mutex_);
  return value_;
}

void PixelBoundsSlot::set(std::optional<PixelBounds> value) {
  const std::lock_guard lock(mutex_);
  if (!value_) value_ = value;
}

std::optional<PixelBounds> decode_bounds_record(std::span<const std::byte, 20> record) {
  const std::uint32_t peak = read_u32(record, 0);
  const PixelBounds b{read_u32(record, 4), read_u32(record, 8), read_u32(record, 12),
                      read_u32(record, 16)};
  if (peak == 0 || !(b[0] < b[2]) || !(b[1] < b[3])) return std::nullopt;
  return b;
}

tl::expected<Measurement, std::string> Measurement::create(const gpu::Device& device) {
  const std::string label = "Selection bounds reduction";
  gpu::BindGroupLayoutDescriptor ld{label, {}};
  ld.entries.push_back({.binding = 0,
                        .visibility = gpu::ShaderStage::Compute,
                        .texture = gpu::TextureBindingLayout{}});
  ld.entries.push_back({.binding = 1,
                        .visibility = gpu::ShaderStage::Compute,
                        .buffer = gpu::BufferBindingLayout{gpu::BufferBindingType::Storage}});
  auto layout = device.create_bind_group_layout(ld);
  if (!layout) return tl::unexpected(layout.error().message);
  auto pipeline_layout = device.create_pipeline_layout({label, {*layout}});
  if (!pipeline_layout) return tl::unexpected(pipeline_layout.error().message);
  const auto pipeline = [&](const char* name, const std::string& defines)
      -> tl::expected<gpu::ComputePipeline, std::string> {
    std::string text(kReduction);
    text.insert(text.find('\n') + 1, defines);
    auto module = device.create_shader_module({label, gpu::ShaderStageKind::Compute, text});
    if (!module) return tl::unexpected(module.error().message);
    auto made = device.create_compute_pipeline({name, *pipeline_layout, *module});
    if (!made) return tl::unexpected(made.error().message);
    return *made;
  };
  auto peak = pipeline("peak", "#define PEAK 1\n");
  if (!peak) return tl::unexpected(peak.error());
  auto extent = pipeline("extent", "");
  if (!extent) return tl::unexpected(extent.error());
  Measurement m;
  m.layout_ = *layout;
  m.peak_ = *peak;
  m.extent_ = *extent;
  return m;
}

gpu::Result<gpu::Buffer> Measurement::encode(const gpu::Device& device,
                                             gpu::CommandEncoder& encoder,
                                             const gpu::TextureView& source, std::uint32_t width,
                                             std::uint32_t height) const {
  std::array<std::byte, kRecordBytes> initial{};
  for (std::size_t i = 4; i < 12; ++i) initial[i] = std::byte{0xFF};
  auto buffer = device.create_buffer_init(
      {"Selection pixel bounds", initial, gpu::BufferUsage::Storage | gpu::BufferUsage::CopySrc});
  if (!buffer) return buffer;
  auto group = device.create_bind_group(
      {.label = "Selection bounds reduction",
       .layout = layout_,
       .entries = {{.binding = 0, .texture_view = source},
                   {.binding = 1, .buffer = gpu::BufferBinding{*buffer}}}});
  if (!group) return tl::unexpected(group.error());
  const std::uint32_t gx = width / 8 + (width % 8 != 0), gy = height / 8 + (height % 8 != 0);
  // The extent pass reads the final peak: the two passes run in order.
  for (const gpu::ComputePipeline* pipeline : {&peak_, &extent_}) {
    auto pass = encoder.begin_compute_pass("Selection bounds reduction");
    if (!pass) return tl::unexpected(pass.error());
    (void)pass->set_pipeline(*pipeline);
    (void)pass->set_bind_group(0, *group);
    (void)pass->dispatch_workgroups(gx, gy, 1);
    pass->end();
  }
  return buffer;
}

tl::expected<void, std::string> BoundsReadback::resolve(const gpu::Device& device) && {
  struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<gpu::Result<void>> result;
  };
  const auto answer = std::make_shared<Answer>();
  const auto unmap = [&] {
    if (buffer.map_state() == gpu::MapState::Mapped) buffer.unmap();
  };
  if (auto mapped = buffer.map_async(gpu::MapMode::Read, 0, 0, [answer](gpu::Result<void> r) {
        const std::lock_guard lock(answer->mutex);
        answer->result = std::move(r);
        answer->ready.notify_all();
      });
      !mapped)
    return tl::unexpected(mapped.error().message);
  if (auto polled = device.poll(gpu::PollMode::Wait, std::chrono::seconds(10)); !polled) {
    unmap();
    return tl::unexpected(fmt::format("Selection bounds GPU wait: {}", polled.error().message));
  }
  {
    std::unique_lock lock(answer->mutex);
    if (!answer->ready.wait_for(lock, std::chrono::seconds(1), [&] { return answer->result.has_value(); })) {
      lock.unlock();
      unmap();
      return tl::unexpected(std::string("the bounds mapping did not answer in time"));
    }
    if (!*answer->result) {
      const std::string message = answer->result->error().message;
      lock.unlock();
      unmap();
      return tl::unexpected(message);
    }
  }
  auto bytes = buffer.mapped_range();
  if (!bytes) {
    unmap();
    return tl::unexpected(bytes.error().message);
  }
  const std::size_t records = std::min(bytes->size() / kRecordBytes, slots.size());
  for (std::size_t i = 0; i < records; ++i)
    slots[i]->set(decode_bounds_record(
        std::span<const std::byte, kRecordBytes>(bytes->data() + i * kRecordBytes, kRecordBytes)));
  unmap();
  return {};
}

void trim_frame(LayerBoundsMap& layers, const std::set<core::EntityId>& requested) {
  if (layers.size() <= kFrameLayerLimit) return;
  std::erase_if(layers, [&](const auto& entry) { return !requested.contains(entry.first); });
}

bool VisualBounds::needs_frame(const core::Composition& composition) const {
  if (!pending || !pending->matches(composition) || requested_layers.empty()) return false;
  const MeasuredFrame* frame = frames.peek(*pending);
  if (!frame || frame->layers.empty()) return true;
  for (const core::EntityId layer : requested_layers)
    if (!frame->layers.contains(layer)) return true;
  return false;
}

void VisualBounds::clear_caches() {
  frames.clear();
  images.clear();
  frame_layers.clear();
}

std::optional<std::array<std::array<float, 2>, 4>> LayerVisualBounds::composition_quad(
    const core::Composition& composition, core::EntityId layer, std::uint32_t width,
    std::uint32_t height) const {
  const auto resolved = pixel_bounds ? pixel_bounds->get() : std::nullopt;
  if (!resolved || !*resolved) return std::nullopt;
  const PixelBounds& p = **resolved;
  const float w = float(texture_width), h = float(texture_height);
  const auto& [bx0, by0, bx1, by1] = bounds;
  const core::LayerMetadata* meta = composition.get_layer(layer);
  const bool perspective = !composition_space && meta && meta->is_3d_layer;
  const core::Mat4 m =
      perspective ? composition.layer_projection_matrix_at(layer, width, height,
                                                           composition.current_time) *
                        transform
                  : transform;
  const float xa = bx0 + float(p[0]) * (bx1 - bx0) / w, xb = bx0 + float(p[2]) * (bx1 - bx0) / w;
  const float ya = by1 + float(p[1]) * (by0 - by1) / h, yb = by1 + float(p[3]) * (by0 - by1) / h;
  std::array<std::array<float, 2>, 4> q{{{xa, yb}, {xb, yb}, {xb, ya}, {xa, ya}}};
  for (auto& corner : q) {
    const float x = corner[0], y = corner[1];
    const float X = m.at(0, 0) * x + m.at(0, 1) * y + m.at(0, 3);
    const float Y = m.at(1, 0) * x + m.at(1, 1) * y + m.at(1, 3);
    const float Wc = m.at(3, 0) * x + m.at(3, 1) * y + m.at(3, 3);
    if (perspective) {
      const float wd = std::fabs(Wc) > 1e-6f ? Wc : 1.0f;
      corner = {X / wd * float(width) / 2.0f, Y / wd * float(height) / 2.0f};
    } else {
      corner = {X, Y};
    }
    if (!std::isfinite(corner[0]) || !std::isfinite(corner[1])) return std::nullopt;
  }
  const float e1x = q[1][0] - q[0][0], e1y = q[1][1] - q[0][1];
  const float e2x = q[3][0] - q[0][0], e2y = q[3][1] - q[0][1];
  if (std::fabs(e1x * e2y - e1y * e2x) < 1e-6f) return std::nullopt;
  return q;
}

std::optional<BoundsReadback> prepare_visual_bounds_readback(VisualBounds& state,
                                                             const core::Composition& composition,
                                                             const gpu::Device& device,
                                                             gpu::CommandEncoder& encoder) {
  if (!state.pending || !state.pending->matches(composition)) return std::nullopt;
  const MeasuredFrame* frame = state.frames.peek(*state.pending);
  if (!frame) return std::nullopt;
  std::vector<const LayerVisualBounds*> open;
  for (const auto& [layer, entry] : frame->layers)
    if (entry && entry->pixel_bounds && !entry->pixel_bounds->get()) open.push_back(&*entry);
  if (open.empty()) return std::nullopt;
  auto buffer = device.create_buffer({"Layer bounds readback", open.size() * kRecordBytes,
                                      gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  if (!buffer) return std::nullopt;
  BoundsReadback readback;
  readback.buffer = *buffer;
  for (std::size_t i = 0; i < open.size(); ++i) {
    (void)encoder.copy_buffer_to_buffer(open[i]->buffer, 0, *buffer, i * kRecordBytes, kRecordBytes);
    readback.slots.push_back(open[i]->pixel_bounds);
  }
  return readback;
}

std::optional<LayerVisualBounds> latest_layer_visual_bounds(const VisualBounds& state,
                                                            const core::Composition& composition,
                                                            core::EntityId layer) {
  if (!state.pending || !state.pending->matches(composition)) return std::nullopt;
  const MeasuredFrame* frame = state.frames.peek(*state.pending);
  if (!frame) return std::nullopt;
  const auto it = frame->layers.find(layer);
  if (it == frame->layers.end() || !it->second) return std::nullopt;
  return *it->second;
}

}  // namespace quorble::render
