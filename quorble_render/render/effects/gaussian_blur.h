#pragma once

// The separable Gaussian blur shared by effect handlers: a horizontal then
// a vertical pass per pass pair, radii past one kernel's reach split into
// pairs whose variances add up, and radii above 24 texels blurred at half,
// quarter or eighth resolution. Every pass writes whole textures from the
// context's pool; the caller owns the returned texture.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/effects/effect_context.h"

namespace quorble::render {

// The blur's pipelines, built once per handler from the blur shader.
struct GaussianBlurShaders {
  gpu::RenderPipeline horizontal;
  gpu::RenderPipeline vertical;
  gpu::BindGroupLayout layout;
  // Filtered copy into a target of another size (down- and upsampling).
  gpu::RenderPipeline passthrough;
  // The kernel as compute passes, built for 8-bit RGBA working textures
  // where the device can store them: a pass pair whose input has the
  // target's size runs there, at a fraction of the fragment passes' texel
  // fetches. The horizontal pass reads the input texture into a transposed
  // storage buffer, the vertical pass stores from it into the target.
  gpu::ComputePipeline horizontal_compute;
  gpu::ComputePipeline vertical_compute;
  gpu::BindGroupLayout horizontal_compute_layout;
  gpu::BindGroupLayout vertical_compute_layout;

  // Labels: "<label> Horizontal Pipeline", "<label> Vertical Pipeline", ...
  gpu::Result<void> init(const gpu::Device& device, gpu::TextureFormat format,
                         const std::string& label);
  bool ready() const { return horizontal && vertical && layout; }
};

// The uniform block both passes of a pair read, 32 bytes.
struct BlurUniforms {
  float radius = 0.0f;
  float pad0 = 0.0f;
  float direction[2] = {0.0f, 0.0f};
  float texture_size[2] = {1.0f, 1.0f};
  float pad1[2] = {0.0f, 0.0f};
};
static_assert(sizeof(BlurUniforms) == 32);

// Pass radii whose squares add up to r²: [0] for r <= 0, [r] up to 63,
// else up to twelve passes of 63 and one with the rest ([63] for NaN).
std::vector<float> decompose_gaussian_blur_radius(float radius);

// How the main entry blurs a radius: the resolution shift (0 full, 1 half,
// 2 quarter, 3 eighth) and the radius at that resolution.
struct GaussianBlurLevel {
  std::uint32_t shift = 0;
  float radius = 0.0f;
};
GaussianBlurLevel gaussian_blur_level(float radius, bool can_resample = true);

// A texture of the context's output size.
std::optional<gpu::Texture> apply_separable_gaussian_blur(const EffectContext& context,
                                                          const GaussianBlurShaders& shaders,
                                                          const gpu::TextureView& input,
                                                          const std::string& label, float radius);
// Blurs at width x height in as many pass pairs as the radius needs.
std::optional<gpu::Texture> apply_separable_gaussian_blur_at_size(
    const EffectContext& context, const GaussianBlurShaders& shaders, const gpu::TextureView& input,
    std::uint32_t width, std::uint32_t height, const std::string& label, float radius);
// One pass pair at the context's output size into a texture of `format`
// (the shaders built for it), the radius as given: the kernel's reach
// bounds it, nothing is split or reduced.
std::optional<gpu::Texture> apply_separable_gaussian_blur_with_format(
    const EffectContext& context, const GaussianBlurShaders& shaders, const gpu::TextureView& input,
    gpu::TextureFormat format, const std::string& label, float radius);

}  // namespace quorble::render
