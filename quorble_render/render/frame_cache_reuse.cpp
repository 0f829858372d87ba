#include "render/frame_cache_reuse.h"

#include <chrono>
#include <cmath>
#include <variant>

#include "core/base/numeric.h"
#include "render/cache/preview_cache/preview_cache.h"
#include "render/renderer.h"

namespace quorble::render {

namespace {

using namespace preview_cache;
using Clock = std::chrono::steady_clock;

double frame_cache_reuse_ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Draws a BC1-compressed frame over the whole composition texture.
bool blit_compressed(Renderer& renderer, gpu::CommandEncoder& encoder, const LookupBc1& frame) {
  const auto& blit = renderer.resources.bc1_blit;
  const auto& composition = renderer.resources.composition;
  if (!blit || !composition) return false;
  auto group = renderer.context->device.create_bind_group(
      {.label = "BC1 Blit BG",
       .layout = blit->layout,
       .entries = {{.binding = 0, .texture_view = frame.view},
                   {.binding = 1, .sampler = blit->sampler}}});
  if (!group) return false;
  gpu::RenderPassColorAttachment a{composition->view};
  a.load_op = gpu::LoadOp::Load;
  auto pass = encoder.begin_render_pass({"BC1 Blit Pass", {a}});
  if (!pass) return false;
  pass->set_pipeline(blit->pipeline);
  pass->set_bind_group(0, *group);
  pass->draw(3, 1);
  pass->end();
  ++renderer.frame_counters.render_passes;
  ++renderer.frame_counters.draw_calls;
  return true;
}

}  // namespace

PreviewCacheDecision decide_preview_cache(const std::optional<FrameCacheKey>& key, bool enabled,
                                          bool accepts, double time, std::uint32_t frame_rate,
                                          const std::function<bool(std::uint32_t)>& has_index,
                                          const std::function<std::uint64_t(double)>& version_hash) {
  if (key) return {key->frame_index, key->world_hash, enabled && has_index(key->frame_index)};
  const std::uint32_t rate = effective_frame_rate(frame_rate);
  const auto index = core::saturating_cast<std::uint32_t>(std::round(time * double(rate)));
  if (!enabled) return {index, 0, false};
  const bool present = has_index(index);
  if (!present && !accepts) return {index, 0, false};
  return {index, version_hash(double(index) / double(rate)), present};
}

bool preview_cache_accepts_frames(const PreviewCache& cache) {
  // A hint raised by another thread may be seen a frame late: it only
  // decides whether one more frame is stored.
  return !cache.playing_hint.load(std::memory_order_relaxed) && cache.memory_pressure == 0;
}

bool take_frame_from_preview_cache(Renderer& renderer, PreviewCache& cache,
                                   gpu::CommandEncoder& encoder, std::uint32_t index,
                                   std::uint64_t hash) {
  if (!renderer.resources.composition) return false;
  const auto& target = *renderer.resources.composition;
  // A compressed frame is drawn by a pipeline made for the target's format.
  (void)renderer.resources.ensure_bc1_blit_pipeline(target.texture.format());
  const auto started = Clock::now();
  auto [found, timings] = cache.get_frame_into_with_timings(
      renderer.context->device, renderer.context->queue, index, hash, target.texture);
  FrameRenderStats& stats = renderer.frame_stats;
  stats.cache_lookup_ms += frame_cache_reuse_ms_since(started);
  const double phases[8] = {timings.l1_probe,   timings.l2_probe,  timings.ram_clone,
                            timings.decode_cpu, timings.disk_read, timings.disk_touch,
                            timings.ram_insert, timings.gpu_upload};
  for (std::size_t i = 0; i < 8; ++i) stats.cache_timings[i] += phases[i];
  const bool used = std::visit(
      [&](const auto& answer) {
        using A = std::decay_t<decltype(answer)>;
        if constexpr (std::is_same_v<A, LookupMiss>) {
          return false;
        } else if constexpr (std::is_same_v<A, LookupUploaded>) {
          return true;
        } else if constexpr (std::is_same_v<A, LookupGpu>) {
          if (!encoder.copy_texture_to_texture({answer.texture}, {target.texture},
                                               {target.width, target.height, 1}))
            return false;
          ++stats.texture_copy_count;
          return true;
        } else {
          return blit_compressed(renderer, encoder, answer);
        }
      },
      found);
  if (used) stats.from_preview_cache = 1;
  return used;
}

void offer_frame_to_preview_cache(Renderer& renderer, PreviewCache& cache,
                                  gpu::CommandEncoder& encoder, std::uint32_t index,
                                  std::uint64_t hash) {
  if (!renderer.resources.composition) return;
  const auto& source = *renderer.resources.composition;
  auto copy = renderer.context->device.create_texture(
      {.label = "Preview Cache Frame",
       .size = {source.width, source.height, 1},
       .format = source.texture.format(),
       .usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst |
                gpu::TextureUsage::TextureBinding});
  if (!copy) return;
  auto view = copy->create_view();
  if (!view) return;
  if (!encoder.copy_texture_to_texture({source.texture}, {*copy}, {source.width, source.height, 1}))
    return;
  ++renderer.frame_stats.texture_copy_count;
  const auto started = Clock::now();
  cache.insert_frame(renderer.context->device, encoder, index, hash, std::move(*copy),
                     std::move(*view));
  renderer.frame_stats.cache_insert_ms += frame_cache_reuse_ms_since(started);
}

}  // namespace quorble::render
