#include "render/effects/radial_blur.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"

namespace quorble::render {

namespace {

// One sample is the input itself: the sweep formula divides by n - 1.
constexpr std::string_view kRadialBlurFragment = R"glsl(#version 450
layout(set = 0, binding = 0) uniform texture2D input_texture;
layout(set = 0, binding = 1) uniform sampler input_sampler;
layout(set = 0, binding = 2) uniform RadialBlurUniforms {
  uint blur_type;
  float amount;
  float center_x;
  float center_y;
  uint quality;
  uint _pad1;
  vec2 texture_size;
} radial_params;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;
void main() {
  int n = int(min(radial_params.quality, 256u));
  if (n <= 1) {
    out_color = texture(sampler2D(input_texture, input_sampler), uv);
    return;
  }
  vec2 c = vec2((radial_params.center_x + 1.0) * 0.5, (1.0 - radial_params.center_y) * 0.5);
  float a = radial_params.amount * 0.01;
  vec2 d = uv - c;
  vec4 sum = vec4(0.0);
  if (radial_params.blur_type == 0u) {
    for (int i = 0; i < n; ++i) {
      float t = float(i) / float(n - 1);
      float s = 1.0 - a * (t - 0.5);
      sum += texture(sampler2D(input_texture, input_sampler), c + d * s);
    }
  } else {
    float r = length(d);
    float theta0 = atan(d.y, d.x);
    float m = a * 0.5;
    for (int i = 0; i < n; ++i) {
      float t = float(i) / float(n - 1);
      float theta = theta0 + m * (2.0 * t - 1.0);
      sum += texture(sampler2D(input_texture, input_sampler), c + r * vec2(cos(theta), sin(theta)));
    }
  }
  out_color = sum / float(n);
}
)glsl";

}  // namespace

void RadialBlurHandler::init(const gpu::Device& device, gpu::TextureFormat format, std::uint32_t) {
  pipeline_ = build_fullscreen_effect_pipeline(device, format, "Radial Blur", "Radial Blur Pipeline", kRadialBlurFragment);
}

RadialBlurUniforms RadialBlurHandler::uniforms_for(const core::RadialBlurEffect& effect, double time,
                                                   std::uint32_t logical_width,
                                                   std::uint32_t logical_height) {
  RadialBlurUniforms u;
  u.blur_type = effect.blur_type.evaluate(time) == core::RadialBlurType::Zoom ? 0u : 1u;
  u.amount = effect.amount.evaluate(time);
  u.center_x = effect.center_x.evaluate(time);
  u.center_y = effect.center_y.evaluate(time);
  // The sample count is a per-pixel loop on the GPU: bounded here.
  u.quality = std::clamp(effect.quality.evaluate(time), 1u, kMaxRadialBlurQuality);
  u.texture_size[0] = float(logical_width);
  u.texture_size[1] = float(logical_height);
  return u;
}

std::optional<gpu::Texture> RadialBlurHandler::apply(const EffectApplyContext& context,
                                                     const core::Effect& effect) const {
  const auto* blur = effect.get_if<core::RadialBlurEffect>();
  if (!blur) return std::nullopt;
  const RadialBlurUniforms u =
      uniforms_for(*blur, context.time, context.logical_width, context.logical_height);
  return run_fullscreen_effect(context, pipeline_, "Radial Blur", std::as_bytes(std::span(&u, 1)),
                               " BG");
}

float RadialBlurHandler::required_padding(const core::Effect& effect, const core::Composition*,
                                          core::EntityId, double time) const {
  const auto* blur = effect.get_if<core::RadialBlurEffect>();
  return blur ? blur->amount.evaluate(time) * 0.8f : 0.0f;
}

}  // namespace quorble::render
