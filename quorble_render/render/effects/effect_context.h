#pragma once

// What an effect pass is handed when it runs on a layer's current image:
// the GPU objects to record with, the input texture, where the pass may
// take scratch textures from, and the sizes and time of the region it
// draws. The effect registry fills it for every handler it calls.

#include <array>
#include <cstdint>

#include "render/gpu/gpu.h"
#include "render/pool.h"

namespace quorble::render {

struct EffectContext {
  const gpu::Device* device = nullptr;
  const gpu::Queue* queue = nullptr;
  gpu::CommandEncoder* encoder = nullptr;
  ResourcePool* pool = nullptr;
  gpu::TextureView input;
  gpu::Sampler sampler;
  // The effect region's extent in composition pixels (each at least 1).
  std::uint32_t logical_width = 1;
  std::uint32_t logical_height = 1;
  // The same region in texels at the preview scale.
  std::uint32_t output_width = 1;
  std::uint32_t output_height = 1;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  std::uint32_t sample_count = 1;
  double time = 0.0;
  // The layer's bounds in its own units (min x, min y, max x, max y), for
  // passes that place shapes given in those units.
  std::array<float, 4> layer_bounds{};
  // The renderer's shared full-target quad (six 32-byte vertices: clip
  // position, then texture coordinate); null when there is none.
  const gpu::Buffer* quad_vertices = nullptr;
};

}  // namespace quorble::render
