#pragma once

// A frame already in the preview cache is copied (or, when the cache holds
// it compressed, drawn) into the composition texture instead of being
// rendered; a rendered frame whose inputs were all resolved is offered back
// as a copy the cache owns from then on.

#include <cstdint>
#include <functional>
#include <optional>

#include "render/frame.h"

namespace quorble::gpu {
class CommandEncoder;
}  // namespace quorble::gpu

namespace quorble::render {

namespace preview_cache {
class PreviewCache;
}  // namespace preview_cache
using preview_cache::PreviewCache;
class Renderer;

// Where a frame stands towards the preview cache: the index and hash it is
// looked up and stored under, and whether a lookup is worth trying.
struct PreviewCacheDecision {
  std::uint32_t index = 0;
  std::uint64_t hash = 0;
  bool try_cache = false;
};

// A request's cache key names the frame; without one the frame is named by
// the renderer's time on the composition's frame grid (a rate of 0 counts
// as 1, so every time keeps its own index and hash) and by the project's
// version hash of the composition at that frame, computed only when the
// cache will be read or written. `enabled` is the renderer's preview-cache
// switch; `accepts` whether the cache takes new frames now.
PreviewCacheDecision decide_preview_cache(const std::optional<FrameCacheKey>& key, bool enabled,
                                          bool accepts, double time, std::uint32_t frame_rate,
                                          const std::function<bool(std::uint32_t)>& has_index,
                                          const std::function<std::uint64_t(double)>& version_hash);

// The cache takes new frames only while playback is not hinted and memory
// is not short.
bool preview_cache_accepts_frames(const PreviewCache& cache);

// True when the composition texture now holds the frame stored under
// (index, hash); false when it must be rendered (not stored, or no
// composition texture, or the compressed form cannot be drawn). Adds the
// lookup's timings to the frame statistics.
bool take_frame_from_preview_cache(Renderer& renderer, PreviewCache& cache,
                                   gpu::CommandEncoder& encoder, std::uint32_t index,
                                   std::uint64_t hash);

// Stores a copy of the composition texture under (index, hash).
void offer_frame_to_preview_cache(Renderer& renderer, PreviewCache& cache,
                                  gpu::CommandEncoder& encoder, std::uint32_t index,
                                  std::uint64_t hash);

}  // namespace quorble::render
