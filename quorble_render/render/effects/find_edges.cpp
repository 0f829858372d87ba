#include "render/effects/find_edges.h"

#include <algorithm>
#include <span>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/color.h"

namespace quorble::render {

namespace {

constexpr std::string_view kFragment = R"glsl(#version 450
layout(set = 0, binding = 0) uniform texture2D input_texture;
layout(set = 0, binding = 1) uniform sampler input_sampler;
layout(set = 0, binding = 2) uniform FindEdgesUniforms {
  float magnitude;
  float invert;
  float blend_with_original;
  float _pad;
  vec2 texture_size;
  vec2 _pad2;
  vec4 edge_color;
} params;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;
float get_luma(vec3 c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }
float L(vec2 step, float dx, float dy) {
  return get_luma(texture(sampler2D(input_texture, input_sampler), uv + vec2(dx * step.x, dy * step.y)).rgb);
}
void main() {
  vec2 step = vec2(1.0 / params.texture_size.x, 1.0 / params.texture_size.y);
  float gx = (L(step, 1.0, -1.0) + 2.0 * L(step, 1.0, 0.0) + L(step, 1.0, 1.0)) -
             (L(step, -1.0, -1.0) + 2.0 * L(step, -1.0, 0.0) + L(step, -1.0, 1.0));
  float gy = (L(step, -1.0, 1.0) + 2.0 * L(step, 0.0, 1.0) + L(step, 1.0, 1.0)) -
             (L(step, -1.0, -1.0) + 2.0 * L(step, 0.0, -1.0) + L(step, 1.0, -1.0));
  float edge = sqrt(gx * gx + gy * gy) * params.magnitude;
  vec4 base = texture(sampler2D(input_texture, input_sampler), uv);
  vec3 rgb = vec3(edge);
  if (params.invert > 0.5) {
    rgb = vec3(1.0) - rgb;
  } else {
    rgb = rgb * params.edge_color.rgb;
  }
  vec4 result = vec4(rgb, base.a);
  if (params.blend_with_original > 0.0) {
    result = result + (base - result) * (params.blend_with_original / 100.0);
  }
  out_color = result;
}
)glsl";

}  // namespace

void FindEdgesHandler::init(const gpu::Device& device, gpu::TextureFormat format, std::uint32_t) {
  pipeline_ = build_fullscreen_effect_pipeline(device, format, "FindEdges",
                                               "FindEdges Effect Pipeline", kFragment);
}

std::optional<gpu::Texture> FindEdgesHandler::apply(const EffectApplyContext& context,
                                                    const core::Effect& effect) const {
  const auto* edges = effect.get_if<core::FindEdgesEffect>();
  if (!edges) return std::nullopt;
  FindEdgesUniforms u;
  u.magnitude = edges->magnitude.evaluate(context.time);
  u.invert = edges->invert.evaluate(context.time);
  u.blend_with_original = edges->blend_with_original.evaluate(context.time);
  u.texture_size[0] = float(std::max(context.logical_width, 1u));
  u.texture_size[1] = float(std::max(context.logical_height, 1u));
  const core::ColorValue colour = edges->edge_color.evaluate(context.time);
  const core::Color c = colour.style == core::ColorStyle::Solid ? colour.solid : colour.gradient_start;
  u.edge_color[0] = c.r;
  u.edge_color[1] = c.g;
  u.edge_color[2] = c.b;
  u.edge_color[3] = c.a;
  return run_fullscreen_effect(context, pipeline_, "FindEdges", std::as_bytes(std::span(&u, 1)));
}

}  // namespace quorble::render
