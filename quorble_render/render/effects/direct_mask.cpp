#include "render/effects/direct_mask.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/components/effect/impls/transition.h"

namespace quorble::render {

namespace {

constexpr std::string_view kVertexShader = R"(#version 450
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 tex_coord;
layout(location = 0) out vec2 v_tex_coord;
void main() {
  v_tex_coord = tex_coord;
  gl_Position = position;
}
)";

// factor = mix(1, shape, strength): strength 0 leaves the layer as it is,
// strength 1 multiplies it by the coverage. All four channels are scaled,
// which keeps the premultiplied colour consistent.
constexpr std::string_view kFragmentShader = R"(#version 450
layout(set = 0, binding = 0) uniform texture2D source_texture;
layout(set = 0, binding = 1) uniform sampler source_sampler;
layout(set = 0, binding = 2) uniform texture2D mask_texture;
layout(set = 0, binding = 3) uniform DirectMaskUniforms {
  float strength;
  uint inverted;
  uint pad0;
  uint pad1;
} params;
layout(location = 0) in vec2 v_tex_coord;
layout(location = 0) out vec4 color;
void main() {
  vec4 s = texture(sampler2D(source_texture, source_sampler), v_tex_coord);
  float m = texture(sampler2D(mask_texture, source_sampler), v_tex_coord).r;
  float shape = params.inverted != 0u ? 1.0 - m : m;
  float factor = mix(1.0, shape, clamp(params.strength, 0.0, 1.0));
  color = s * factor;
}
)";

constexpr std::uint64_t kQuadStride = 32;

}  // namespace

gpu::Result<void> DirectMaskHandler::init(const gpu::Device& device, gpu::TextureFormat format) {
  using namespace gpu;
  pipeline_ = {};
  layout_ = {};
  auto vs = device.create_shader_module({"Direct Mask Shader", ShaderStageKind::Vertex, kVertexShader});
  if (!vs) return tl::unexpected(vs.error());
  auto fs = device.create_shader_module({"Direct Mask Shader", ShaderStageKind::Fragment, kFragmentShader});
  if (!fs) return tl::unexpected(fs.error());

  BindGroupLayoutDescriptor layout_desc{"Direct Mask Bind Group Layout", {}};
  layout_desc.entries.push_back({.binding = 0, .visibility = ShaderStage::Fragment, .texture = TextureBindingLayout{}});
  layout_desc.entries.push_back({.binding = 1, .visibility = ShaderStage::Fragment, .sampler = SamplerBindingLayout{}});
  layout_desc.entries.push_back({.binding = 2, .visibility = ShaderStage::Fragment, .texture = TextureBindingLayout{}});
  layout_desc.entries.push_back({.binding = 3, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}});
  auto layout = device.create_bind_group_layout(layout_desc);
  if (!layout) return tl::unexpected(layout.error());
  auto pipeline_layout = device.create_pipeline_layout({"Direct Mask Pipeline Layout", {*layout}});
  if (!pipeline_layout) return tl::unexpected(pipeline_layout.error());

  RenderPipelineDescriptor desc;
  desc.label = "Direct Mask Pipeline";
  desc.layout = *pipeline_layout;
  desc.vertex = {*vs,
                 {VertexBufferLayout{kQuadStride,
                                     VertexStepMode::Vertex,
                                     {{VertexFormat::Float32x4, 0, 0}, {VertexFormat::Float32x2, 16, 1}}}}};
  // Blending off: the result replaces the target.
  desc.fragment = FragmentState{*fs, {ColorTargetState{format, std::nullopt, ColorWrite::All}}};
  auto pipeline = device.create_render_pipeline(desc);
  if (!pipeline) return tl::unexpected(pipeline.error());
  pipeline_ = *pipeline;
  layout_ = *layout;
  return {};
}

std::optional<gpu::Texture> DirectMaskHandler::apply(const EffectContext& ctx,
                                                     const core::Effect& effect_entry) const {
  using namespace gpu;
  const auto* mask = effect_entry.get_if<core::DirectMaskEffect>();
  if (!mask || !ready() || !ctx.device || !ctx.queue || !ctx.encoder || !ctx.pool) return std::nullopt;
  const core::DirectMaskEffect& effect = *mask;
  const double t = ctx.time;
  const core::PathStack stack = effect.paths.evaluate(t);
  if (!mask_has_drawing_items(stack)) return std::nullopt;
  // Without the quad nothing can be drawn; skip the raster work as well.
  if (ctx.quad_vertices == nullptr || !*ctx.quad_vertices) return std::nullopt;

  auto output = ctx.pool->get_texture(
      *ctx.device, std::max<std::uint32_t>(ctx.output_width, 1), std::max<std::uint32_t>(ctx.output_height, 1),
      ctx.format, TextureUsage::RenderAttachment | TextureUsage::TextureBinding | TextureUsage::CopySrc, 1,
      "Direct Mask Output");
  if (!output) return std::nullopt;
  // On a failure from here on the texture goes back to the pool.
  const auto give_back = [&]() -> std::optional<gpu::Texture> {
    ctx.pool->return_texture(std::move(*output));
    return std::nullopt;
  };
  // The pool may have scaled an oversized request down: the raster follows
  // the texture it is sampled with.
  const std::uint32_t w = output->width();
  const std::uint32_t h = output->height();
  const MaskBounds bounds{ctx.layer_bounds[0], ctx.layer_bounds[1], ctx.layer_bounds[2], ctx.layer_bounds[3]};
  const std::vector<std::uint8_t> coverage =
      rasterize_mask_coverage(stack, bounds, w, h, effect.soft_edge.evaluate(t));
  // One linear 8-bit channel: the coverage is the only value the pass
  // reads, and a quarter of the bytes of an RGBA copy go up per frame.
  auto raster = ctx.device->create_texture({.label = "Direct Mask Raster",
                                            .size = {w, h, 1},
                                            .format = TextureFormat::R8Unorm,
                                            .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst});
  if (!raster) return give_back();
  if (!ctx.queue->write_texture({*raster, 0, {}}, std::as_bytes(std::span(coverage)), {0, w, h},
                                {w, h, 1})) {
    return give_back();
  }
  auto output_view = output->create_view();
  auto raster_view = raster->create_view();
  if (!output_view || !raster_view) return give_back();

  DirectMaskUniforms uniforms;
  uniforms.strength = std::clamp(effect.strength.evaluate(t), 0.0f, 1.0f);
  if (std::isnan(uniforms.strength)) uniforms.strength = 0.0f;
  uniforms.inverted = effect.inverted.evaluate(t) ? 1u : 0u;
  auto uniform_buffer = ctx.device->create_buffer_init(
      {"Direct Mask Uniforms", std::as_bytes(std::span(&uniforms, 1)),
       BufferUsage::Uniform | BufferUsage::CopyDst});
  if (!uniform_buffer) return give_back();

  auto bind_group = ctx.device->create_bind_group(
      {"Direct Mask Bind Group",
       layout_,
       {{.binding = 0, .texture_view = ctx.input},
        {.binding = 1, .sampler = ctx.sampler},
        {.binding = 2, .texture_view = *raster_view},
        {.binding = 3, .buffer = BufferBinding{*uniform_buffer, 0, sizeof(DirectMaskUniforms)}}}});
  if (!bind_group) return give_back();

  RenderPassColorAttachment attachment;
  attachment.view = *output_view;
  attachment.load_op = LoadOp::Clear;
  attachment.store_op = StoreOp::Store;
  attachment.clear_value = {0.0, 0.0, 0.0, 0.0};
  auto pass = ctx.encoder->begin_render_pass({"Direct Mask Pass", {attachment}});
  if (!pass) return give_back();
  const bool drawn = pass->set_pipeline(pipeline_) && pass->set_bind_group(0, *bind_group) &&
                     pass->set_vertex_buffer(0, *ctx.quad_vertices) && pass->draw(6, 1, 0, 0);
  pass->end();
  // The GPU layer keeps the raster, the uniforms and the bind group alive
  // until the recorded pass has run.
  if (!drawn) return give_back();
  return *output;
}

}  // namespace quorble::render
