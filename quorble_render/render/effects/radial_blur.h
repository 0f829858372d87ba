#pragma once

// The "RadialBlur" effect's GPU handler: zoom (along the rays from a
// centre) or spin (around it) blurs, each output pixel the mean of
// `quality` samples. Quality 1 or less is a plain copy and at most 256
// samples are taken, whatever the effect asks.

#include <array>
#include <cstdint>
#include <string_view>

#include "render/effects/fullscreen_pass.h"
#include "render/effects/handler_registry.h"

namespace quorble::core {
struct RadialBlurEffect;
}  // namespace quorble::core

namespace quorble::render {

// The shader's uniform block, 32 bytes.
struct RadialBlurUniforms {
  std::uint32_t blur_type = 0;  // 0 zoom, 1 spin
  float amount = 10.0f;
  float center_x = 0.0f;
  float center_y = 0.0f;
  std::uint32_t quality = 16;
  std::uint32_t pad1 = 0;
  float texture_size[2] = {1.0f, 1.0f};
};
static_assert(sizeof(RadialBlurUniforms) == 32);

inline constexpr std::uint32_t kMaxRadialBlurQuality = 256;

class RadialBlurHandler final : public EffectRenderHandler {
 public:
  static constexpr std::string_view kName = "RadialBlur";

  void init(const gpu::Device& device, gpu::TextureFormat format,
            std::uint32_t sample_count) override;
  std::optional<gpu::Texture> apply(const EffectApplyContext& context,
                                    const core::Effect& effect) const override;
  // amount x 0.8 (unclamped); the bounds operations clamp it below at 0.
  float required_padding(const core::Effect& effect, const core::Composition* composition,
                         core::EntityId layer, double time) const override;

  // The uniform block for an evaluated effect, quality clamped to 1..256.
  static RadialBlurUniforms uniforms_for(const core::RadialBlurEffect& effect, double time,
                                         std::uint32_t logical_width,
                                         std::uint32_t logical_height);

 private:
  FullscreenEffectPipeline pipeline_;
};

}  // namespace quorble::render
