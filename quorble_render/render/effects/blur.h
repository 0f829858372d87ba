#pragma once

// The "Blur" effect's GPU handler: a separable Gaussian blur of the
// layer's image by the effect's radius; unless confined to the layer, the
// blur grows the layer's bounds by three times the radius so the soft edge
// is not cut off.

#include <string_view>

#include "render/effects/gaussian_blur.h"
#include "render/effects/handler_registry.h"

namespace quorble::render {

class BlurHandler final : public EffectRenderHandler {
 public:
  static constexpr std::string_view kName = "Blur";

  void init(const gpu::Device& device, gpu::TextureFormat format,
            std::uint32_t sample_count) override;
  // Reads the radius of the copy the renderer already evaluated at the
  // frame time (no second evaluation), in composition pixels scaled to
  // texels by the output's width over the logical width.
  std::optional<gpu::Texture> apply(const EffectApplyContext& context,
                                    const core::Effect& effect) const override;
  // 3 x radius, or 0 when the blur stays inside the layer; 0 for other kinds.
  float required_padding(const core::Effect& effect, const core::Composition* composition,
                         core::EntityId layer, double time) const override;

 private:
  GaussianBlurShaders shaders_;
};

}  // namespace quorble::render
