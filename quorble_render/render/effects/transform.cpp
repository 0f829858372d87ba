#include "render/effects/transform.h"

#include <algorithm>
#include <cmath>

#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transform_matrix.h"
#include "render/shaders/shader_library.h"

namespace quorble::render {

namespace {

// No common prelude: the pass needs nothing of it.
constexpr std::string_view kTransformFragment = R"glsl(#version 450
layout(set = 0, binding = 0) uniform texture2D t_diffuse;
layout(set = 0, binding = 1) uniform sampler s_diffuse;
layout(set = 0, binding = 2) uniform TransformUniforms {
  mat4 matrix;
  float opacity;
  float tex_width;
  float tex_height;
  float _pad;
} uniforms;
layout(location = 0) in vec2 tex_coords;
layout(location = 0) out vec4 out_color;
void main() {
  vec2 size = vec2(uniforms.tex_width, uniforms.tex_height);
  vec2 centre = size * 0.5;
  vec2 p = tex_coords * size - centre;
  vec4 q = uniforms.matrix * vec4(p, 0.0, 1.0);
  vec2 source = (q.xy + centre) / size;
  if (source.x < 0.0 || source.x > 1.0 || source.y < 0.0 || source.y > 1.0) {
    out_color = vec4(0.0);
    return;
  }
  vec4 c = texture(sampler2D(t_diffuse, s_diffuse), source);
  out_color = vec4(c.rgb, c.a * uniforms.opacity);
}
)glsl";

std::array<float, 4> normalised(const std::array<float, 4>& b) {
  return {std::fmin(b[0], b[2]), std::fmin(b[1], b[3]), std::fmax(b[0], b[2]), std::fmax(b[1], b[3])};
}

}  // namespace

gpu::Result<void> TransformHandler::init(const gpu::Device& device, gpu::TextureFormat format) {
  gpu::BindGroupLayoutDescriptor ld{"Transform Effect Layout", {}};
  ld.entries.push_back({.binding = 0, .visibility = gpu::ShaderStage::Fragment, .texture = gpu::TextureBindingLayout{}});
  ld.entries.push_back({.binding = 1, .visibility = gpu::ShaderStage::Fragment, .sampler = gpu::SamplerBindingLayout{}});
  ld.entries.push_back({.binding = 2, .visibility = gpu::ShaderStage::Fragment, .buffer = gpu::BufferBindingLayout{}});
  auto layout = device.create_bind_group_layout(ld);
  if (!layout) return tl::make_unexpected(layout.error());
  const std::string vertex = shaders::fullscreen_triangle_vertex();
  auto vs = device.create_shader_module({"Transform Effect Shader", gpu::ShaderStageKind::Vertex, vertex});
  if (!vs) return tl::make_unexpected(vs.error());
  auto fs = device.create_shader_module({"Transform Effect Shader", gpu::ShaderStageKind::Fragment, kTransformFragment});
  if (!fs) return tl::make_unexpected(fs.error());
  auto pipeline_layout = device.create_pipeline_layout({"Transform Effect Pipeline Layout", {*layout}});
  if (!pipeline_layout) return tl::make_unexpected(pipeline_layout.error());
  gpu::RenderPipelineDescriptor desc;
  desc.label = "Transform Effect Pipeline";
  desc.layout = *pipeline_layout;
  desc.vertex = {*vs, {}};
  desc.fragment = gpu::FragmentState{*fs, {gpu::ColorTargetState{format, gpu::BlendState::replace()}}};
  auto pipeline = device.create_render_pipeline(desc);
  if (!pipeline) return tl::make_unexpected(pipeline.error());
  pipeline_ = *pipeline;
  layout_ = *layout;
  return {};
}

std::optional<TransformUniforms> TransformHandler::uniforms_for(const core::TransformEffect& transform,
                                                                double time,
                                                                std::uint32_t logical_width,
                                                                std::uint32_t logical_height) {
  const auto inverse = core::invert_matrix(core::evaluate_matrix(transform, time));
  const float opacity = transform.opacity.evaluate(time);
  if (!inverse || !std::isfinite(opacity)) return std::nullopt;
  TransformUniforms u;
  u.matrix = inverse->columns;
  u.opacity = opacity;
  u.tex_width = static_cast<float>(logical_width);
  u.tex_height = static_cast<float>(logical_height);
  return u;
}

std::optional<gpu::Texture> TransformHandler::apply(const EffectContext& context,
                                                    const core::Effect& effect) const {
  const auto* transform = effect.get_if<core::TransformEffect>();
  if (!transform || !context.device || !context.encoder || !context.pool || !layout_) return std::nullopt;
  const auto uniforms = uniforms_for(*transform, context.time, context.logical_width, context.logical_height);
  auto texture = context.pool->get_texture(
      *context.device, context.output_width, context.output_height, context.format,
      gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment,
      1, "Transform Effect Output");
  if (!texture) return std::nullopt;
  auto view = texture->create_view();
  if (!view) return std::nullopt;
  std::optional<gpu::BindGroup> group;
  if (uniforms) {
    auto buffer = context.device->create_buffer_init(
        {"Transform Effect Uniforms", std::as_bytes(std::span(&*uniforms, 1)),
         gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    if (!buffer) return std::nullopt;
    gpu::BindGroupDescriptor desc{"Transform Effect BindGroup", layout_, {}};
    desc.entries.push_back({.binding = 0, .texture_view = context.input});
    desc.entries.push_back({.binding = 1, .sampler = context.sampler});
    desc.entries.push_back({.binding = 2, .buffer = gpu::BufferBinding{*buffer, 0, 0}});
    auto made = context.device->create_bind_group(desc);
    if (!made) return std::nullopt;
    group = *made;
  }
  gpu::RenderPassColorAttachment a{*view};
  auto pass = context.encoder->begin_render_pass({"Transform Effect Render Pass", {a}});
  if (!pass) return std::nullopt;
  // Without an inverse the pass only clears: the image has collapsed to
  // nothing.
  if (pipeline_ && group) {
    (void)pass->set_pipeline(pipeline_);
    (void)pass->set_bind_group(0, *group);
    (void)pass->draw(3, 1);
  }
  pass->end();
  return *texture;
}

std::array<float, 4> TransformHandler::visual_output_aabb(const core::Effect& effect,
                                                          const std::array<float, 4>& box,
                                                          double time) const {
  const auto* transform = effect.get_if<core::TransformEffect>();
  if (!transform) return box;
  return core::evaluate_transformed_aabb(*transform, box, time);
}

std::array<float, 4> TransformHandler::allocation_output_aabb(const core::Effect& effect,
                                                              const std::array<float, 4>& b,
                                                              double time) const {
  const auto* transform = effect.get_if<core::TransformEffect>();
  if (!transform) return b;
  const auto t = core::evaluate_transformed_aabb(*transform, b, time);
  // Comparisons with NaN are false and keep the input's side.
  return {t[0] < b[0] ? t[0] - 2.0f : b[0], t[1] < b[1] ? t[1] - 2.0f : b[1],
          t[2] > b[2] ? t[2] + 2.0f : b[2], t[3] > b[3] ? t[3] + 2.0f : b[3]};
}

float TransformHandler::required_padding_for_aabb(const core::Effect& effect,
                                                  const std::array<float, 4>& box,
                                                  double time) const {
  const auto* transform = effect.get_if<core::TransformEffect>();
  if (!transform) return 0.0f;
  const auto b = normalised(box);
  const auto t = normalised(core::evaluate_transformed_aabb(*transform, box, time));
  const float m = std::fmax(std::fmax(std::fmax(0.0f, b[0] - t[0]), std::fmax(0.0f, b[1] - t[1])),
                            std::fmax(std::fmax(0.0f, t[2] - b[2]), std::fmax(0.0f, t[3] - b[3])));
  return m > 0.0f ? m + 2.0f : 0.0f;
}

}  // namespace quorble::render
