#pragma once

// One renderer's shared GPU objects: the built-in pipelines and layouts,
// the shared per-layer buffers, the composition texture, the parked
// multisample variants, a resource pool and, once needed, the BC1 blit.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "render/gpu_context.h"
#include "render/init.h"
#include "render/pool.h"
#include "render/profiler.h"

namespace quorble::render {

class GpuResourceManager {
 public:
  static gpu::Result<GpuResourceManager> create(std::shared_ptr<GpuContext> context,
                                                std::uint32_t sample_count);

  // Makes `new_count` the active variant, parking the current one under
  // `current_count`; builds a variant only when none is parked.
  gpu::Result<void> swap_msaa_variant(std::uint32_t current_count, std::uint32_t new_count);

  // Builds the BC1 blit once, for the first target format asked; does
  // nothing on a device without BC compression.
  gpu::Result<void> ensure_bc1_blit_pipeline(gpu::TextureFormat target);

  // Replaces the composition texture (scaled down to the device's limit).
  gpu::Result<void> set_composition_size(std::uint32_t width, std::uint32_t height);

  std::shared_ptr<GpuContext> context;
  BuiltinPipelines pipelines;
  SharedBuffers buffers;
  std::optional<CompositionTexture> composition;
  std::map<std::uint32_t, MsaaVariant> msaa_variants;
  ResourcePool pool;
  std::optional<Bc1Blit> bc1_blit;
  // 512 timestamp queries: 255 timed nodes per frame.
  std::optional<GpuProfiler> profiler;
};

}  // namespace quorble::render
