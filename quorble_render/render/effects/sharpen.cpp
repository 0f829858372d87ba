#include "render/effects/sharpen.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <span>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "render/shaders/shader_library.h"

namespace quorble::render {

namespace {

constexpr std::string_view kFragment = R"glsl(#version 450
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
  pipeline_ = {};
  layout_ = {};
  gpu::BindGroupLayoutDescriptor ld{"Sharpen BindGroupLayout", {}};
  ld.entries.push_back({.binding = 0, .visibility = gpu::ShaderStage::Fragment, .texture = gpu::TextureBindingLayout{}});
  ld.entries.push_back({.binding = 1, .visibility = gpu::ShaderStage::Fragment, .sampler = gpu::SamplerBindingLayout{}});
  ld.entries.push_back({.binding = 2, .visibility = gpu::ShaderStage::Fragment, .buffer = gpu::BufferBindingLayout{}});
  auto layout = device.create_bind_group_layout(ld);
  if (!layout) return;
  auto pipeline_layout = device.create_pipeline_layout({"Sharpen PipelineLayout", {*layout}});
  auto vs = device.create_shader_module(
      {"Sharpen Shader", gpu::ShaderStageKind::Vertex, shaders::fullscreen_triangle_vertex()});
  auto fs = device.create_shader_module(
      {"Sharpen Shader", gpu::ShaderStageKind::Fragment, std::string(kFragment)});
  if (!pipeline_layout || !vs || !fs) {
    spdlog::warn("Sharpen handler could not build its shader");
    return;
  }
  gpu::RenderPipelineDescriptor desc;
  desc.label = "Sharpen Effect Pipeline";
  desc.layout = *pipeline_layout;
  desc.vertex = {*vs, {}};
  desc.fragment = gpu::FragmentState{*fs, {gpu::ColorTargetState{format, gpu::BlendState::replace()}}};
  auto pipeline = device.create_render_pipeline(desc);
  if (!pipeline) {
    spdlog::warn("Sharpen handler could not build its pipeline: {}", pipeline.error().message);
    return;
  }
  pipeline_ = *pipeline;
  layout_ = *layout;
}

std::optional<gpu::Texture> SharpenHandler::apply(const EffectApplyContext& context,
                                                  const core::Effect& effect) const {
  const auto* sharpen = effect.get_if<core::SharpenEffect>();
  if (!sharpen || !pipeline_ || !layout_ || !context.device || !context.encoder || !context.pool)
    return std::nullopt;
  auto texture = context.pool->get_texture(
      *context.device, std::max(context.output_width, 1u), std::max(context.output_height, 1u),
      context.format,
      gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment,
      1, "Sharpen Output");
  if (!texture) return std::nullopt;
  auto view = texture->create_view();
  if (!view) return std::nullopt;
  SharpenUniforms u;
  u.amount = sharpen->amount.evaluate(context.time);
  u.texture_size[0] = float(std::max(context.logical_width, 1u));
  u.texture_size[1] = float(std::max(context.logical_height, 1u));
  auto buffer = context.device->create_buffer_init(
      {"Sharpen Uniforms", std::as_bytes(std::span(&u, 1)),
       gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  if (!buffer) return std::nullopt;
  auto group = create_simple_bind_group(*context.device, layout_, "Sharpen Bind Group",
                                        context.input, context.sampler, *buffer);
  if (!group) return std::nullopt;
  gpu::RenderPassColorAttachment a{*view};
  a.clear_value = {0, 0, 0, 0};
  auto pass = context.encoder->begin_render_pass({"Sharpen Pass", {a}});
  if (!pass) return std::nullopt;
  (void)pass->set_pipeline(pipeline_);
  (void)pass->set_bind_group(0, *group);
  (void)pass->draw(3, 1);
  pass->end();
  return *texture;
}

}  // namespace quorble::render
