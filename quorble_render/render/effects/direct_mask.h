#pragma once

// The direct mask's GPU pass: the layer's image so far, scaled on all four
// channels by the mask that the layer's evaluated path stack draws (the
// coverage raster of direct_mask_coverage.h), its strength and inversion.
// It carries what the renderer's effect handler for "DirectMask" needs: a
// one-time init with the device and the effect colour format, and an apply
// per layer and frame that answers the output texture or nothing (the
// layer's image then passes on unchanged).

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/components/effect/effect.h"
#include "render/effects/direct_mask_coverage.h"
#include "render/effects/effect_context.h"

namespace quorble::render {

// The uniform block of the pass, 16 bytes.
struct DirectMaskUniforms {
  float strength = 1.0f;  // clamped to 0 ... 1
  std::uint32_t inverted = 0;
  std::uint32_t pad0 = 0;
  std::uint32_t pad1 = 0;
};
static_assert(sizeof(DirectMaskUniforms) == 16);

class DirectMaskHandler {
 public:
  static constexpr std::string_view kName = "DirectMask";

  // Builds the pipeline for targets of `format`, replacing any built before.
  gpu::Result<void> init(const gpu::Device& device, gpu::TextureFormat format);
  bool ready() const { return pipeline_ && layout_; }

  // Nothing for another effect kind, before `init`, when no path item draws
  // (enabled and with segments) or when the context has no quad; otherwise
  // a pooled texture of the context's output size and format. The effect is
  // the copy evaluated at the frame's time: every field is read from its
  // keyframes at the context's time. The shapes are placed by the context's
  // layer bounds alone (no layer transform).
  std::optional<gpu::Texture> apply(const EffectContext& context, const core::Effect& effect) const;

  // The mask never grows the layer.
  std::uint32_t required_padding() const { return 0; }

 private:
  gpu::RenderPipeline pipeline_;
  gpu::BindGroupLayout layout_;
};

}  // namespace quorble::render
