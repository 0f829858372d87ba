#include "render/effects/sharpen.h"

#include <algorithm>
#include <span>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"

namespace quorble::render {

namespace {

constexpr std::string_view kSharpenFragment = R"glsl(#version 450
layout(set = 0, binding = 0) uniform texture2D input_texture;
layout(set = 0, binding = 1) uniform sampler input_sampler;
layout(set = 0, binding = 2) uniform SharpenUniforms {
  float amount;
  float _pad;
  vec2 texture_size;
  vec2 _pad2;
} params;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;
vec4 tap(vec2 p) { return texture(sampler2D(input_texture, input_sampler), p); }
void main() {
  vec2 step = vec2(1.0 / params.texture_size.x, 1.0 / params.texture_size.y);
  vec4 centre = tap(uv);
  vec4 avg = (tap(uv + vec2(-step.x, 0.0)) + tap(uv + vec2(step.x, 0.0)) +
              tap(uv + vec2(0.0, -step.y)) + tap(uv + vec2(0.0, step.y))) * 0.25;
  vec4 sharpened = centre + (centre - avg) * params.amount;
  out_color = vec4(sharpened.rgb, centre.a);
}
)glsl";

}  // namespace

void SharpenHandler::init(const gpu::Device& device, gpu::TextureFormat format, std::uint32_t) {
  pipeline_ =
      build_fullscreen_effect_pipeline(device, format, "Sharpen", "Sharpen Effect Pipeline", kSharpenFragment);
}

std::optional<gpu::Texture> SharpenHandler::apply(const EffectApplyContext& context,
                                                  const core::Effect& effect) const {
  const auto* sharpen = effect.get_if<core::SharpenEffect>();
  if (!sharpen) return std::nullopt;
  SharpenUniforms u;
  u.amount = sharpen->amount.evaluate(context.time);
  u.texture_size[0] = float(std::max(context.logical_width, 1u));
  u.texture_size[1] = float(std::max(context.logical_height, 1u));
  return run_fullscreen_effect(context, pipeline_, "Sharpen", std::as_bytes(std::span(&u, 1)));
}

}  // namespace quorble::render
