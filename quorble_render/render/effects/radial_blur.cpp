#include "render/effects/radial_blur.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "render/shaders/shader_library.h"

namespace quorble::render {

namespace {

// One sample is the input itself: the sweep formula divides by n - 1.
constexpr std::string_view kFragment = R"glsl(#version 450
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
  pipeline_ = {};
  layout_ = {};
  gpu::BindGroupLayoutDescriptor ld{"Radial Blur BindGroupLayout", {}};
  ld.entries.push_back({.binding = 0, .visibility = gpu::ShaderStage::Fragment, .texture = gpu::TextureBindingLayout{}});
  ld.entries.push_back({.binding = 1, .visibility = gpu::ShaderStage::Fragment, .sampler = gpu::SamplerBindingLayout{}});
  ld.entries.push_back({.binding = 2, .visibility = gpu::ShaderStage::Fragment, .buffer = gpu::BufferBindingLayout{}});
  auto layout = device.create_bind_group_layout(ld);
  auto pipeline_layout =
      layout ? device.create_pipeline_layout({"Radial Blur PipelineLayout", {*layout}})
             : gpu::Result<gpu::PipelineLayout>(tl::make_unexpected(layout.error()));
  auto vs = device.create_shader_module(
      {"Radial Blur Shader", gpu::ShaderStageKind::Vertex, shaders::fullscreen_triangle_vertex()});
  auto fs = device.create_shader_module(
      {"Radial Blur Shader", gpu::ShaderStageKind::Fragment, std::string(kFragment)});
  if (!pipeline_layout || !vs || !fs) {
    spdlog::warn("Radial blur handler could not build its shader");
    return;
  }
  gpu::RenderPipelineDescriptor desc;
  desc.label = "Radial Blur Pipeline";
  desc.layout = *pipeline_layout;
  desc.vertex = {*vs, {}};
  desc.fragment = gpu::FragmentState{*fs, {gpu::ColorTargetState{format, gpu::BlendState::replace()}}};
  auto pipeline = device.create_render_pipeline(desc);
  if (!pipeline) {
    spdlog::warn("Radial blur handler could not build its pipeline: {}", pipeline.error().message);
    return;
  }
  pipeline_ = *pipeline;
  layout_ = *layout;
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
  if (!blur || !pipeline_ || !layout_ || !context.device || !context.encoder || !context.pool)
    return std::nullopt;
  auto texture = context.pool->get_texture(
      *context.device, std::max(context.output_width, 1u), std::max(context.output_height, 1u),
      context.format,
      gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment,
      1, "Radial Blur Output");
  if (!texture) return std::nullopt;
  auto view = texture->create_view();
  if (!view) return std::nullopt;
  const RadialBlurUniforms u =
      uniforms_for(*blur, context.time, context.logical_width, context.logical_height);
  auto buffer = context.device->create_buffer_init(
      {"Radial Blur Uniforms", std::as_bytes(std::span(&u, 1)),
       gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  if (!buffer) return std::nullopt;
  auto group = create_simple_bind_group(*context.device, layout_, "Radial Blur BG", context.input,
                                        context.sampler, *buffer);
  if (!group) return std::nullopt;
  gpu::RenderPassColorAttachment a{*view};
  a.clear_value = {0, 0, 0, 0};
  auto pass = context.encoder->begin_render_pass({"Radial Blur Pass", {a}});
  if (!pass) return std::nullopt;
  (void)pass->set_pipeline(pipeline_);
  (void)pass->set_bind_group(0, *group);
  (void)pass->draw(3, 1);
  pass->end();
  return *texture;
}

float RadialBlurHandler::required_padding(const core::Effect& effect, const core::Composition*,
                                          core::EntityId, double time) const {
  const auto* blur = effect.get_if<core::RadialBlurEffect>();
  return blur ? blur->amount.evaluate(time) * 0.8f : 0.0f;
}

}  // namespace quorble::render
