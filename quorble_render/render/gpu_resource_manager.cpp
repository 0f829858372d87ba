#include "render/gpu_resource_manager.h"

namespace quorble::render {

gpu::Result<GpuResourceManager> GpuResourceManager::create(std::shared_ptr<GpuContext> context,
                                                           std::uint32_t sample_count) {
  GpuResourceManager m;
  auto pipelines = init_all_pipelines(*context, sample_count);
  if (!pipelines) return tl::make_unexpected(pipelines.error());
  m.pipelines = std::move(*pipelines);
  auto buffers = init_buffers(*context);
  if (!buffers) return tl::make_unexpected(buffers.error());
  m.buffers = std::move(*buffers);
  auto composition = create_composition_texture(*context, gpu::TextureFormat::Rgba8Unorm, 1920, 1080);
  if (!composition) return tl::make_unexpected(composition.error());
  m.composition = std::move(*composition);
  if (sample_count > 1) {
    auto single = init_msaa_variant(*context, 1, m.pipelines);
    if (!single) return tl::make_unexpected(single.error());
    m.msaa_variants.emplace(1u, std::move(*single));
  }
  m.profiler.emplace(context, 512);
  m.context = std::move(context);
  return m;
}

gpu::Result<void> GpuResourceManager::swap_msaa_variant(std::uint32_t current_count,
                                                        std::uint32_t new_count) {
  if (current_count == new_count) return {};
  MsaaVariant next;
  if (auto it = msaa_variants.find(new_count); it != msaa_variants.end()) {
    next = std::move(it->second);
    msaa_variants.erase(it);
  } else {
    auto built = init_msaa_variant(*context, new_count, pipelines);
    if (!built) return tl::make_unexpected(built.error());
    next = std::move(*built);
  }
  MsaaVariant parked = active_variant(pipelines, current_count);
  install_variant(pipelines, next);
  msaa_variants[current_count] = std::move(parked);
  return {};
}

gpu::Result<void> GpuResourceManager::ensure_bc1_blit_pipeline(gpu::TextureFormat target) {
  if (bc1_blit) return {};
  if (!context->device.features().contains(gpu::Feature::TextureCompressionBc)) return {};
  auto made = create_bc1_blit(*context, target);
  if (!made) return tl::make_unexpected(made.error());
  bc1_blit = std::move(*made);
  return {};
}

gpu::Result<void> GpuResourceManager::set_composition_size(std::uint32_t width, std::uint32_t height) {
  auto made = create_composition_texture(*context, gpu::TextureFormat::Rgba8Unorm, width, height);
  if (!made) return tl::make_unexpected(made.error());
  composition = std::move(*made);
  return {};
}

}  // namespace quorble::render
