#pragma once

// Every GPU object the compositor draws with, built once per resource
// manager: the shared shader modules, the built-in pipelines and their bind
// group layouts, the effect sampler, and the shared per-layer buffers. The
// objects that depend on the multisample count (layer raster and image
// pipelines) also exist as one `MsaaVariant` per count.

#include <cstdint>
#include <memory>

#include "render/gpu/gpu.h"
#include "render/gpu_context.h"

namespace quorble::render {

// Byte offsets of a layer's regions in the shared per-layer buffers. The
// buffers are sized for `slot_capacity` layers and grow with the layer
// count of a frame, so no slot ever shares a region with another.
struct SlotLayout {
  static constexpr std::uint64_t kQuadBytes = 192;        // six composite vertices
  static constexpr std::uint32_t kMaxMotionSamples = 64;  // per layer
  static constexpr std::uint64_t kUniformStride = 256;    // uniform offset alignment
  static constexpr std::uint32_t kInitialSlots = 256;

  std::uint32_t slot_capacity = kInitialSlots;

  std::uint64_t quad_offset(std::uint32_t slot) const { return slot * kQuadBytes; }
  std::uint64_t motion_sample_offset(std::uint32_t slot, std::uint32_t sample) const {
    return slot_capacity * kQuadBytes + std::uint64_t{slot} * kMaxMotionSamples * kQuadBytes +
           sample * kQuadBytes;
  }
  std::uint64_t uniform_offset(std::uint32_t slot) const { return slot * kUniformStride; }
  std::uint64_t composite_vertex_bytes() const {
    return std::uint64_t{slot_capacity} * kQuadBytes * (1 + kMaxMotionSamples);
  }
  std::uint64_t uniform_bytes() const { return std::uint64_t{slot_capacity} * kUniformStride; }
  // Whether a slot has regions of its own in buffers of this capacity.
  bool holds(std::uint32_t slot) const { return slot < slot_capacity; }
};

// The pipelines whose shaders depend on the multisample count: the layer
// raster and image pipelines draw at that count, and the composite, blend
// and mask pipelines carry the edge anti-aliasing helpers only when it is
// above 1.
struct MsaaVariant {
  std::uint32_t sample_count = 1;
  gpu::RenderPipeline render_pipeline;
  gpu::RenderPipeline image_pipeline;
  gpu::RenderPipeline composite_pipeline;
  gpu::RenderPipeline premultiplied_composite_pipeline;
  gpu::RenderPipeline additive_pipeline;
  gpu::RenderPipeline blend_pipeline;
  gpu::RenderPipeline mask_pipeline;
};

struct BuiltinPipelines {
  gpu::RenderPipeline render_pipeline;
  gpu::RenderPipeline image_pipeline;
  gpu::BindGroupLayout image_bind_group_layout;
  gpu::RenderPipeline passthrough_pipeline;
  gpu::RenderPipeline composite_pipeline;
  gpu::RenderPipeline premultiplied_composite_pipeline;
  gpu::RenderPipeline additive_pipeline;
  gpu::BindGroupLayout common_bind_group_layout;
  gpu::RenderPipeline blend_pipeline;
  gpu::BindGroupLayout blend_bind_group_layout;
  gpu::RenderPipeline mask_pipeline;
  gpu::BindGroupLayout mask_bind_group_layout;
  gpu::Sampler effect_sampler;
  gpu::RenderPipeline adjustment_blend_pipeline;
  gpu::RenderPipeline adjustment_replace_pipeline;
  gpu::BindGroupLayout adjustment_bind_group_layout;
};

struct SharedBuffers {
  SlotLayout layout;
  gpu::Buffer composite_vertex_buffer;
  gpu::Buffer composite_uniform_buffer;
  gpu::Buffer fullscreen_quad_buffer;
  gpu::Buffer blend_uniform_buffer;
  gpu::Buffer mask_uniform_buffer;
};

gpu::Result<BuiltinPipelines> init_all_pipelines(const GpuContext& context, std::uint32_t sample_count);
// Built against the layouts of `pipelines`.
gpu::Result<MsaaVariant> init_msaa_variant(const GpuContext& context, std::uint32_t sample_count,
                                           const BuiltinPipelines& pipelines);
// The active variant's pipelines of `pipelines`, and installing another.
MsaaVariant active_variant(const BuiltinPipelines& pipelines, std::uint32_t sample_count);
void install_variant(BuiltinPipelines& pipelines, const MsaaVariant& variant);
gpu::Result<SharedBuffers> init_buffers(const GpuContext& context);

// Grows the per-layer buffers so `slots` layers each own their regions (new
// buffers; work already recorded keeps the old ones alive). Fails only when
// the device cannot hold a buffer that large.
gpu::Result<void> ensure_slot_capacity(const GpuContext& context, SharedBuffers& buffers,
                                       std::uint32_t slots);

struct CompositionTexture {
  gpu::Texture texture;
  gpu::TextureView view;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// "Composition Texture"; a size beyond the device's limit is scaled down to
// fit (the record tells the size made).
gpu::Result<CompositionTexture> create_composition_texture(const GpuContext& context,
                                                           gpu::TextureFormat format,
                                                           std::uint32_t width,
                                                           std::uint32_t height);

struct Bc1Blit {
  gpu::RenderPipeline pipeline;
  gpu::BindGroupLayout layout;
  gpu::Sampler sampler;
};
gpu::Result<Bc1Blit> create_bc1_blit(const GpuContext& context, gpu::TextureFormat target);

// Layouts of the layer raster vertices and instances.
gpu::VertexBufferLayout layer_vertex_layout();
gpu::VertexBufferLayout instance_layout();
gpu::VertexBufferLayout composite_vertex_layout();

}  // namespace quorble::render
