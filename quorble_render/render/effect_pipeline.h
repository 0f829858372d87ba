#pragma once

// Runs a layer's effects over its content texture in stack order: each
// effect's handler draws into a new texture, the working texture grows
// (snapped to a grid) when an effect reaches past the layer's bounds, and
// the result is cached under the effect hash so an unchanged layer costs
// no GPU work.

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "render/effect_hash.h"
#include "render/effects/effect_context.h"
#include "render/renderer.h"

namespace quorble::core {
class Effect;
}  // namespace quorble::core

namespace quorble::render {

// What the effect pipeline needs of one effect kind's GPU handler.
struct EffectPass {
  // The bounds (layer pixels) the handler will write for an input box.
  std::function<Bounds(const core::Effect&, const Bounds&, double)> allocation_output_aabb;
  std::function<std::optional<gpu::Texture>(const EffectContext&, const core::Effect&)> apply;
};

// The handler of an effect type name; null when the kind has none.
using EffectPassLookup = std::function<const EffectPass*(std::string_view type_name)>;

struct ApplyEffectsRequest {
  core::EntityId layer{};
  std::span<const core::Effect> effects;
  std::uint64_t base_version = 0;
  double time = 0.0;
  core::Mat4 global_transform = core::Mat4::identity();
  LayerTexture input;
  // The layer's whole effect list and the position of effects[0] in it;
  // empty: `effects` is its own scope.
  std::span<const core::Effect* const> scope;
  std::size_t effect_offset = 0;
  EffectInputs inputs;
};

struct ProcessedLayerTexture {
  gpu::Texture texture;
  gpu::TextureView view;
  std::uint64_t effect_hash = 0;
  Bounds bounds{};
};

// Time effects (remapping the layer's own time) are not run here yet: they
// need the on-demand layer rendering of the frame pipeline.
std::optional<ProcessedLayerTexture> apply_effects(Renderer& renderer,
                                                   const core::Composition& composition,
                                                   gpu::CommandEncoder& encoder,
                                                   const ApplyEffectsRequest& request,
                                                   const EffectPassLookup& lookup);

}  // namespace quorble::render
