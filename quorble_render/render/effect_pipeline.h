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

namespace quorble::render {

struct LayerContentRequest {
  core::EntityId layer{};
  // The layer's prepared drawing at the time; null when it has none.
  const RenderData* data = nullptr;
  // The media texture image and video data sample.
  const gpu::BindGroup* image = nullptr;
  std::span<const core::Effect> effects;
  double time = 0.0;
  core::Mat4 global_transform = core::Mat4::identity();
  EffectInputs inputs;
};

struct LayerContentResult {
  gpu::Texture texture;
  gpu::TextureView view;
  std::uint64_t version = 0;  // content version, or the effect hash after effects
  Bounds bounds{};
};

// A layer's content texture (from the texture cache by content version, or
// drawn and cached), then its effects. A layer with nothing to draw gets a
// transparent 1 x 1 texture.
gpu::Result<LayerContentResult> render_layer_content(Renderer& renderer,
                                                     const core::Composition& composition,
                                                     gpu::CommandEncoder& encoder,
                                                     const LayerContentRequest& request,
                                                     const EffectPassLookup& lookup);

}  // namespace quorble::render
