#pragma once

// Adjustment layers: their effects run on what lies below them (a snapshot
// of the composition, or of the layers in their scope), and the result is
// laid back over the target inside the area the adjustment layer covers,
// optionally through a track matte.

#include <array>
#include <functional>
#include <optional>
#include <span>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/entity.h"
#include "render/effect_pipeline.h"
#include "render/effects/effect_context.h"
#include "render/renderer.h"

namespace quorble::core {
class Effect;
}  // namespace quorble::core

namespace quorble::render {

// A 3 x 3 matrix, three columns of three, mapping a point (x, y, 1) of the
// composition plane (logical units from the frame centre, y up) onto the
// adjustment layer's plane.
using PlaneMatrix = std::array<float, 9>;

// Columns (c0.x, c0.y, c0.w), (c1.x, c1.y, c1.w), (c3.x, c3.y, c3.w) of M.
PlaneMatrix plane_of(const core::Mat4& m);
// The inverse when every entry is finite and |det| exceeds the threshold;
// else all zeros (coverage 0 everywhere: the layers show unadjusted).
PlaneMatrix inverse_plane(const PlaneMatrix& plane, float threshold);

struct AdjustmentMatte {
  gpu::TextureView view;
  core::Mat4 transform = core::Mat4::identity();
  Bounds bounds{};
  std::uint8_t mask_mode = 255;  // MaskMode number; 255: no matte
  core::Mat4 projection = core::Mat4::identity();
};

struct OriginalInput {
  gpu::TextureView view;
  bool composite_original = true;
  std::optional<AdjustmentMatte> matte;
};

// Whether an adjustment layer's effect takes part: enabled, and a time
// effect or not a visual no-op.
bool is_active_adjustment_effect(const core::Effect& effect, double time);

struct AdjustmentApply {
  core::EntityId layer{};
  std::span<const core::Effect> effects;
  float opacity = 1.0f;
  double time = 0.0;
  bool composite_original = true;
  gpu::Texture source;
  bool replace = false;
  std::optional<AdjustmentMatte> matte;
  // The adjustment layer's motion-blur transforms, passed on to its effects.
  std::span<const core::MotionBlurSample> motion_blur_samples;
  // The translation of its global transform, for kinds that ask for it.
  std::optional<std::array<float, 2>> layer_position;
};

// Lays `input` over the composition target with the adjustment composite:
// opacity, an optional region plane (its inverse already taken) and an
// optional original input with its matte.
void blend_fullscreen_texture_with_region(Renderer& renderer, gpu::CommandEncoder& encoder,
                                          const gpu::TextureView& input, const std::string& label,
                                          float opacity, bool replace,
                                          const std::optional<PlaneMatrix>& region,
                                          const std::optional<OriginalInput>& original);

// Applies the adjustment layer's active effects to a snapshot of the source
// and blends the result back, inside the layer's plane. An effect whose kind
// has no handler is passed over. Returns the final adjusted texture (none
// when nothing was drawn).
std::optional<LayerTexture> apply_adjustment_layer(Renderer& renderer,
                                                   const core::Composition& composition,
                                                   gpu::CommandEncoder& encoder,
                                                   const AdjustmentApply& request,
                                                   const EffectPassLookup& lookup);

// The scope's layers back to front under the compositor's batching rule:
// consecutive normal layers share one pass, others are drawn alone.
void composite_scoped_layers(Renderer& renderer, const core::Composition& composition,
                             gpu::CommandEncoder& encoder,
                             std::span<const LayerCompositeRecord> layers);

// Clears a view to transparent black ("Adjustment Scoped Target Clear").
gpu::Result<void> clear_texture_view(Renderer& renderer, gpu::CommandEncoder& encoder,
                                     const gpu::TextureView& view);

}  // namespace quorble::render
