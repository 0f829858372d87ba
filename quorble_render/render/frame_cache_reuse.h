#pragma once

// A frame already in the preview cache is copied (or, when the cache holds
// it compressed, drawn) into the composition texture instead of being
// rendered; a rendered frame whose inputs were all resolved is offered back
// as a copy the cache owns from then on.

#include <cstdint>

namespace quorble::gpu {
class CommandEncoder;
}  // namespace quorble::gpu

namespace quorble::render {

namespace preview_cache {
class PreviewCache;
}  // namespace preview_cache
using preview_cache::PreviewCache;
class Renderer;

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
