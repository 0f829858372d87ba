#pragma once

// Runs a layer's effects over its content texture in stack order: each
// effect's handler draws into a new texture, the working texture grows
// (snapped to a grid) when an effect reaches past the layer's bounds, and
// the result is cached under the effect hash so an unchanged layer costs
// no GPU work.

#include <array>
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
  // Translation of the global transform, for kinds that ask for it.
  std::optional<std::array<float, 2>> layer_position;
};

struct ProcessedLayerTexture {
  gpu::Texture texture;
  gpu::TextureView view;
  std::uint64_t effect_hash = 0;
  Bounds bounds{};
};

// Time effects (time remap, posterize time, freeze frame) replace the
// working picture with the layer rendered at their remapped time through the
// effects before them, got through the texture provider.
std::optional<ProcessedLayerTexture> apply_effects(Renderer& renderer,
                                                   const core::Composition& composition,
                                                   gpu::CommandEncoder& encoder,
                                                   const ApplyEffectsRequest& request,
                                                   const EffectPassLookup& lookup);

// The provider effects running on `layer` (at scope position
// `scope_position` of `scope`, at `frame_time`) read other layers through,
// or the same layer at another time. It serves pre-rendered temporal inputs
// and cached results first and otherwise renders the requested layer on
// demand; the renderer's recursion stack stops a request for a layer and
// time already being rendered. The renderer, composition, scope and inputs
// must outlive it.
TextureProvider create_texture_provider(Renderer& renderer, const core::Composition& composition,
                                        core::EntityId layer,
                                        std::span<const core::Effect* const> scope,
                                        const TemporalInputMap* temporal, double frame_time,
                                        std::size_t scope_position, EffectPassLookup lookup);

}  // namespace quorble::render

namespace quorble::render {

struct LayerContentRequest {
  core::EntityId layer{};
  // The layer's prepared drawing at the time; null: the renderer's prepared
  // data of the layer's content version, prepared on demand when missing.
  const RenderData* data = nullptr;
  // Off for callers whose prepare pass already ran: no data then means
  // nothing to draw.
  bool prepare_on_demand = true;
  // The layer's content version at `time`, when the caller knows it.
  std::optional<std::uint64_t> content_version;
  // The media texture image and video data sample.
  const gpu::BindGroup* image = nullptr;
  std::span<const core::Effect> effects;
  double time = 0.0;
  core::Mat4 global_transform = core::Mat4::identity();
  EffectInputs inputs;
  std::optional<std::array<float, 2>> layer_position;
};

struct LayerContentResult {
  gpu::Texture texture;
  gpu::TextureView view;
  std::uint64_t version = 0;  // content version, or the effect hash after effects
  Bounds bounds{};
};

// A layer's content texture (from the texture cache by content version, or
// drawn and cached), then its effects. A precomposition layer rendered on
// demand during a frame shows its nested composition at the mapped time, as
// the frame draws it. A layer whose drawing cannot be prepared gets a
// transparent 1 x 1 texture.
gpu::Result<LayerContentResult> render_layer_content(Renderer& renderer,
                                                     const core::Composition& composition,
                                                     gpu::CommandEncoder& encoder,
                                                     const LayerContentRequest& request,
                                                     const EffectPassLookup& lookup);

}  // namespace quorble::render
