#pragma once

// The direct mask's GPU pass: the layer's image so far, scaled on all four
// channels by the mask that the layer's evaluated path stack draws (the
// coverage raster of direct_mask_coverage.h), its strength and inversion.
// It carries what the renderer's effect handler for "DirectMask" needs: a
// one-time init with the device and the effect colour format, and an apply
// per layer and frame that answers the output texture or nothing (the
// layer's image then passes on unchanged).

#include <cstdint>
#include <optional>

#include "render/effects/direct_mask_coverage.h"
#include "render/gpu/gpu.h"

namespace quorble::core {
struct DirectMaskEffect;
}

namespace quorble::render {

// What apply reads of the renderer's effect context.
struct DirectMaskContext {
  double time = 0.0;
  MaskBounds bounds;
  // The output size; each counts as at least 1.
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  gpu::Device device;
  gpu::Queue queue;
  // The frame's encoder; the pass is recorded into it.
  gpu::CommandEncoder* encoder = nullptr;
  gpu::TextureView input;
  gpu::Sampler sampler;
  gpu::TextureFormat output_format = gpu::TextureFormat::Rgba8Unorm;
  // The renderer's shared full-target quad: six 32-byte vertices, clip
  // position (four floats) at offset 0 and texture coordinate (two floats)
  // at offset 16.
  std::optional<gpu::Buffer> quad_vertices;
};

// The uniform block of the pass, 16 bytes.
struct DirectMaskUniforms {
  float strength = 1.0f;  // clamped to 0 ... 1
  std::uint32_t inverted = 0;
  std::uint32_t pad0 = 0;
  std::uint32_t pad1 = 0;
};
static_assert(sizeof(DirectMaskUniforms) == 16);

class DirectMaskHandler {
 public:
  // Builds the pipeline for targets of `format`, replacing any built before.
  gpu::Result<void> init(const gpu::Device& device, gpu::TextureFormat format);
  bool ready() const { return pipeline_ && layout_; }

  // Nothing when the handler is not ready, when no path item draws (enabled
  // and with segments) or when the context has no quad; otherwise the new
  // output texture, of the context's size and format. `effect` is the copy
  // evaluated at the frame's time: every field is read from its keyframes.
  std::optional<gpu::Texture> apply(const DirectMaskContext& context,
                                    const core::DirectMaskEffect& effect) const;

 private:
  gpu::RenderPipeline pipeline_;
  gpu::BindGroupLayout layout_;
};

}  // namespace quorble::render
