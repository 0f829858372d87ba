#pragma once

// The "Sharpen" effect's GPU handler: each pixel pushed away from the mean
// of its four direct neighbours (one logical pixel apart at any preview
// scale) by the effect's amount; alpha is the pixel's own.

#include <string_view>

#include "render/effects/fullscreen_pass.h"
#include "render/effects/handler_registry.h"

namespace quorble::render {

// The shader's uniform block, 24 bytes.
struct SharpenUniforms {
  float amount = 1.0f;
  float pad = 0.0f;
  float texture_size[2] = {1.0f, 1.0f};  // logical size, not texels
  float pad2[2] = {0.0f, 0.0f};
};
static_assert(sizeof(SharpenUniforms) == 24);

class SharpenHandler final : public EffectRenderHandler {
 public:
  static constexpr std::string_view kName = "Sharpen";

  void init(const gpu::Device& device, gpu::TextureFormat format,
            std::uint32_t sample_count) override;
  std::optional<gpu::Texture> apply(const EffectApplyContext& context,
                                    const core::Effect& effect) const override;

 private:
  FullscreenEffectPipeline pipeline_;
};

}  // namespace quorble::render
