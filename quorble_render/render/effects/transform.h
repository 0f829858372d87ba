#pragma once

// The GPU side of the "Transform" effect: resamples the layer's image
// through the inverse of the transform matrix about the centre of the
// logical region and scales its alpha by the opacity. The bounds operations
// tell the effect pipeline how far the transformed image reaches.

#include <array>
#include <optional>

#include "core/components/effect/effect.h"
#include "render/effects/effect_context.h"

namespace quorble::core {
struct TransformEffect;
}  // namespace quorble::core

namespace quorble::render {

// The pass's uniform block ("TransformUniforms").
struct TransformUniforms {
  std::array<float, 16> matrix{};  // inverse of the transform, column by column
  float opacity = 1.0f;
  float tex_width = 1.0f;
  float tex_height = 1.0f;
  float pad = 0.0f;
};
static_assert(sizeof(TransformUniforms) == 80);

class TransformHandler {
 public:
  static constexpr std::string_view kName = "Transform";

  gpu::Result<void> init(const gpu::Device& device, gpu::TextureFormat format);

  // The transformed image in a new pooled texture of the output size;
  // nothing for another effect kind or before `init`. A matrix without an
  // inverse (a zero scale) gives a transparent image: nothing is drawn and
  // no non-finite value reaches the GPU.
  std::optional<gpu::Texture> apply(const EffectContext& context, const core::Effect& effect) const;

  std::uint32_t required_padding() const { return 0; }
  float required_padding_for_aabb(const core::Effect& effect, const std::array<float, 4>& box,
                                  double time) const;
  std::array<float, 4> visual_output_aabb(const core::Effect& effect,
                                          const std::array<float, 4>& box, double time) const;
  std::array<float, 4> allocation_output_aabb(const core::Effect& effect,
                                              const std::array<float, 4>& box, double time) const;

  // The uniform block for a transform at a time, or nothing when its matrix
  // cannot be inverted.
  static std::optional<TransformUniforms> uniforms_for(const core::TransformEffect& transform,
                                                       double time, std::uint32_t logical_width,
                                                       std::uint32_t logical_height);

 private:
  gpu::RenderPipeline pipeline_;
  gpu::BindGroupLayout layout_;
};

}  // namespace quorble::render
