#pragma once

// The "FindEdges" effect's GPU handler: a 3 x 3 Sobel operator on the
// input's luma, scaled by the magnitude, inverted or tinted by the edge
// colour, optionally mixed back with the input by a percentage.

#include <string_view>

#include "render/effects/fullscreen_pass.h"
#include "render/effects/handler_registry.h"

namespace quorble::render {

// The shader's uniform block, 48 bytes.
struct FindEdgesUniforms {
  float magnitude = 1.0f;
  float invert = 0.0f;
  float blend_with_original = 0.0f;  // percent
  float pad = 0.0f;
  float texture_size[2] = {1.0f, 1.0f};  // logical size, not texels
  float pad2[2] = {0.0f, 0.0f};
  float edge_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(FindEdgesUniforms) == 48);

class FindEdgesHandler final : public EffectRenderHandler {
 public:
  static constexpr std::string_view kName = "FindEdges";

  void init(const gpu::Device& device, gpu::TextureFormat format,
            std::uint32_t sample_count) override;
  std::optional<gpu::Texture> apply(const EffectApplyContext& context,
                                    const core::Effect& effect) const override;

 private:
  FullscreenEffectPipeline pipeline_;
};

}  // namespace quorble::render
