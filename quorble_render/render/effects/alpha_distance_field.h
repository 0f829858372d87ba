#pragma once

// For every pixel of an effect's input, the nearest pixel on the outline of
// its alpha matte, found by jump flooding. Effects that work on a layer's
// outline (choking, roughening) embed one, build it in their `init` and ask
// for a map in their `apply`. The map is an Rgba8Unorm texture whose texels
// hold the nearest boundary pixel's coordinate plus one, x in r (high byte)
// and g (low byte), y in b and a; all zero means no boundary pixel within
// reach. The shaders' alpha_distance_decode_coord reads it.
//
// A pixel is inside when its alpha is at least 0.5; positions beyond the
// texture are outside. A boundary pixel is an inside pixel with an outside
// one among its eight neighbours.

#include <cstdint>
#include <optional>
#include <vector>

#include "render/effects/effect_context.h"
#include "render/effects/fullscreen_pass.h"

namespace quorble::render {

// The step sizes of the jump passes for a search reach of n pixels: the
// largest power of two not above n, halving down to 1, then one more 1
// (100 gives 64, 32, 16, 8, 4, 2, 1, 1); nothing for 0.
std::vector<std::uint32_t> refined_jump_sequence(std::uint32_t n);

class AlphaDistanceField {
 public:
  void init(const gpu::Device& device);

  // The nearest-boundary map of the context's input at its output size,
  // searched far enough for `radius` render pixels; the reach never exceeds
  // the texture's larger side, so no radius makes the pass list longer than
  // the texture needs. Nothing before `init` or for a side of 65536 or
  // more (the packing holds coordinates up to 65534). The caller gives the
  // texture back to the pool.
  std::optional<gpu::Texture> generate(const EffectContext& context, float radius) const;

 private:
  FullscreenEffectPipeline seed_;
  FullscreenEffectPipeline jump_;
};

}  // namespace quorble::render
