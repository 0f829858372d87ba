#include "render/init.h"

#include <algorithm>
#include <cstring>

#include "render/shaders/shader_library.h"
#include "render/uniforms.h"

namespace quorble::render {

namespace {

using gpu::BindGroupLayoutEntry;
using gpu::ShaderStage;
using shaders::Source;

BindGroupLayoutEntry texture_entry(std::uint32_t binding) {
  return {.binding = binding, .visibility = ShaderStage::Fragment, .texture = gpu::TextureBindingLayout{}};
}
BindGroupLayoutEntry sampler_entry(std::uint32_t binding) {
  return {.binding = binding, .visibility = ShaderStage::Fragment, .sampler = gpu::SamplerBindingLayout{}};
}
BindGroupLayoutEntry uniform_entry(std::uint32_t binding) {
  return {.binding = binding, .visibility = ShaderStage::Fragment, .buffer = gpu::BufferBindingLayout{}};
}

gpu::Result<gpu::BindGroupLayout> make_layout(const gpu::Device& device, std::string label,
                                              std::vector<BindGroupLayoutEntry> entries) {
  return device.create_bind_group_layout({std::move(label), std::move(entries)});
}

struct PipelineSpec {
  std::string label;
  // The pipeline layout's label; "<label> Layout" when empty.
  std::string layout_label;
  std::vector<gpu::BindGroupLayout> layouts;
  Source source;
  std::string_view vertex_entry;
  std::string_view fragment_entry;
  std::vector<gpu::VertexBufferLayout> buffers;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  std::optional<gpu::BlendState> blend;
  std::uint32_t samples = 1;
  bool edge_aa = true;
};

gpu::Result<gpu::RenderPipeline> make_pipeline(const gpu::Device& device, const PipelineSpec& spec) {
  auto layout = device.create_pipeline_layout(
      {spec.layout_label.empty() ? spec.label + " Layout" : spec.layout_label, spec.layouts});
  if (!layout) return tl::make_unexpected(layout.error());
  auto vs = shaders::compile_entry(device, spec.source, spec.vertex_entry, spec.edge_aa);
  if (!vs) return tl::make_unexpected(vs.error());
  auto fs = shaders::compile_entry(device, spec.source, spec.fragment_entry, spec.edge_aa);
  if (!fs) return tl::make_unexpected(fs.error());
  gpu::RenderPipelineDescriptor desc;
  desc.label = spec.label;
  desc.layout = *layout;
  desc.vertex = {*vs, spec.buffers};
  desc.multisample.count = spec.samples;
  desc.fragment = gpu::FragmentState{*fs, {gpu::ColorTargetState{spec.format, spec.blend}}};
  return device.create_render_pipeline(desc);
}

const gpu::BlendState kPremultiplied = gpu::BlendState::premultiplied_alpha_blending();
const gpu::BlendState kReplace = gpu::BlendState::replace();

#define QUORBLE_TRY(var, expr)                                \
  auto var = (expr);                                          \
  if (!var) return tl::make_unexpected(var.error())

}  // namespace

gpu::VertexBufferLayout layer_vertex_layout() {
  return {20, gpu::VertexStepMode::Vertex,
          {{gpu::VertexFormat::Float32x3, 0, 0}, {gpu::VertexFormat::Float32x2, 12, 1}}};
}

gpu::VertexBufferLayout instance_layout() {
  gpu::VertexBufferLayout l{240, gpu::VertexStepMode::Instance, {}};
  l.attributes.push_back({gpu::VertexFormat::Float32x4, 0, 2});
  l.attributes.push_back({gpu::VertexFormat::Float32x4, 16, 3});
  l.attributes.push_back({gpu::VertexFormat::Float32x4, 48, 4});
  l.attributes.push_back({gpu::VertexFormat::Float32x4, 64, 5});
  for (std::uint32_t k = 0; k < 10; ++k)
    l.attributes.push_back({gpu::VertexFormat::Uint32x4, 80 + 16 * k, 6 + k});
  return l;
}

gpu::VertexBufferLayout composite_vertex_layout() {
  return {32, gpu::VertexStepMode::Vertex,
          {{gpu::VertexFormat::Float32x4, 0, 0},
           {gpu::VertexFormat::Float32x2, 16, 1},
           {gpu::VertexFormat::Float32, 24, 2},
           {gpu::VertexFormat::Uint32, 28, 3}}};
}

gpu::Result<MsaaVariant> init_msaa_variant(const GpuContext& context, std::uint32_t sample_count,
                                           const BuiltinPipelines& layouts) {
  const auto& device = context.device;
  const bool edge_aa = sample_count > 1;
  MsaaVariant v;
  v.sample_count = sample_count;
  QUORBLE_TRY(render, make_pipeline(device, {.label = "Render Pipeline",
                                             .source = Source::LayerRaster,
                                             .vertex_entry = "vs_main",
                                             .fragment_entry = "fs_main",
                                             .buffers = {layer_vertex_layout(), instance_layout()},
                                             .blend = kPremultiplied,
                                             .samples = sample_count}));
  v.render_pipeline = *render;
  QUORBLE_TRY(image, make_pipeline(device, {.label = "Image Pipeline",
                                            .layouts = {layouts.image_bind_group_layout},
                                            .source = Source::LayerRaster,
                                            .vertex_entry = "image_vs",
                                            .fragment_entry = "image_fs",
                                            .buffers = {layer_vertex_layout(), instance_layout()},
                                            .blend = kPremultiplied,
                                            .samples = sample_count}));
  v.image_pipeline = *image;
  const std::vector<gpu::VertexBufferLayout> composite_buffers{composite_vertex_layout()};
  PipelineSpec spec{.label = "Composite Pipeline",
                    .layout_label = "Common Pipeline Layout",
                    .layouts = {layouts.common_bind_group_layout},
                    .source = Source::Common,
                    .vertex_entry = "composite_vs",
                    .fragment_entry = "composite_fs",
                    .buffers = composite_buffers,
                    .blend = kPremultiplied,
                    .edge_aa = edge_aa};
  QUORBLE_TRY(composite, make_pipeline(device, spec));
  v.composite_pipeline = *composite;
  spec.label = "Premultiplied Input Composite Pipeline";
  spec.fragment_entry = "premultiplied_composite_fs";
  QUORBLE_TRY(premultiplied, make_pipeline(device, spec));
  v.premultiplied_composite_pipeline = *premultiplied;
  spec.label = "Additive Pipeline (Motion Blur)";
  spec.fragment_entry = "additive_accumulate_fs";
  spec.format = gpu::TextureFormat::Rgba16Float;
  spec.blend = gpu::BlendState::additive();
  QUORBLE_TRY(additive, make_pipeline(device, spec));
  v.additive_pipeline = *additive;
  QUORBLE_TRY(blend, make_pipeline(device, {.label = "Blend Mode Pipeline",
                                            .layout_label = "Blend Pipeline Layout",
                                            .layouts = {layouts.blend_bind_group_layout},
                                            .source = Source::BlendMode,
                                            .vertex_entry = "blend_vs",
                                            .fragment_entry = "blend_fs",
                                            .buffers = composite_buffers,
                                            .blend = kReplace,
                                            .edge_aa = edge_aa}));
  v.blend_pipeline = *blend;
  QUORBLE_TRY(mask, make_pipeline(device, {.label = "Mask Mode Pipeline",
                                           .layout_label = "Mask Pipeline Layout",
                                           .layouts = {layouts.mask_bind_group_layout},
                                           .source = Source::MaskComposite,
                                           .vertex_entry = "mask_vs",
                                           .fragment_entry = "mask_fs",
                                           .buffers = composite_buffers,
                                           .blend = kReplace,
                                           .edge_aa = edge_aa}));
  v.mask_pipeline = *mask;
  return v;
}

MsaaVariant active_variant(const BuiltinPipelines& p, std::uint32_t sample_count) {
  return {sample_count,       p.render_pipeline, p.image_pipeline,
          p.composite_pipeline, p.premultiplied_composite_pipeline, p.additive_pipeline,
          p.blend_pipeline,   p.mask_pipeline};
}

void install_variant(BuiltinPipelines& p, const MsaaVariant& v) {
  p.render_pipeline = v.render_pipeline;
  p.image_pipeline = v.image_pipeline;
  p.composite_pipeline = v.composite_pipeline;
  p.premultiplied_composite_pipeline = v.premultiplied_composite_pipeline;
  p.additive_pipeline = v.additive_pipeline;
  p.blend_pipeline = v.blend_pipeline;
  p.mask_pipeline = v.mask_pipeline;
}

gpu::Result<BuiltinPipelines> init_all_pipelines(const GpuContext& context,
                                                 std::uint32_t sample_count) {
  const auto& device = context.device;
  BuiltinPipelines out;
  QUORBLE_TRY(image_layout, make_layout(device, "Image Bind Group Layout",
                                        {texture_entry(0), sampler_entry(1)}));
  out.image_bind_group_layout = *image_layout;
  QUORBLE_TRY(common, make_layout(device, "Common BindGroupLayout",
                                  {texture_entry(0), sampler_entry(1), uniform_entry(2)}));
  out.common_bind_group_layout = *common;
  QUORBLE_TRY(blend_layout, make_layout(device, "Blend BindGroup Layout",
                                        {texture_entry(0), sampler_entry(1), texture_entry(2),
                                         uniform_entry(3)}));
  out.blend_bind_group_layout = *blend_layout;
  QUORBLE_TRY(mask_layout, make_layout(device, "Mask BindGroup Layout",
                                       {texture_entry(0), sampler_entry(1), texture_entry(2),
                                        texture_entry(3), uniform_entry(4)}));
  out.mask_bind_group_layout = *mask_layout;
  QUORBLE_TRY(variant, init_msaa_variant(context, sample_count, out));
  install_variant(out, *variant);

  const std::vector<gpu::VertexBufferLayout> composite_buffers{composite_vertex_layout()};
  QUORBLE_TRY(passthrough, make_pipeline(device, {.label = "Passthrough Pipeline",
                                                  .layout_label = "Common Pipeline Layout",
                                                  .layouts = {*common},
                                                  .source = Source::Common,
                                                  .vertex_entry = "fullscreen_vs",
                                                  .fragment_entry = "passthrough_fs",
                                                  .buffers = composite_buffers,
                                                  .blend = kReplace}));
  out.passthrough_pipeline = *passthrough;

  QUORBLE_TRY(sampler, device.create_sampler({.label = "Effect Sampler",
                                              .mag_filter = gpu::FilterMode::Linear,
                                              .min_filter = gpu::FilterMode::Linear,
                                              .mipmap_filter = gpu::FilterMode::Linear}));
  out.effect_sampler = *sampler;

  QUORBLE_TRY(adjustment_layout,
              make_layout(device, "Adjustment Inputs",
                          {texture_entry(0), sampler_entry(1), uniform_entry(2), texture_entry(3),
                           texture_entry(4)}));
  out.adjustment_bind_group_layout = *adjustment_layout;
  PipelineSpec adjust{.label = "Adjustment Blend Pipeline",
                      .layout_label = "Adjustment Pipeline Layout",
                      .layouts = {*adjustment_layout},
                      .source = Source::AdjustmentBlend,
                      .vertex_entry = "vs_main",
                      .fragment_entry = "fs_main",
                      .buffers = composite_buffers,
                      .blend = kPremultiplied};
  QUORBLE_TRY(adjust_blend, make_pipeline(device, adjust));
  out.adjustment_blend_pipeline = *adjust_blend;
  adjust.label = "Adjustment Replace Pipeline";
  adjust.blend = kReplace;
  QUORBLE_TRY(adjust_replace, make_pipeline(device, adjust));
  out.adjustment_replace_pipeline = *adjust_replace;
  return out;
}

namespace {

gpu::Result<void> create_slot_buffers(const GpuContext& context, SharedBuffers& b,
                                      const SlotLayout& layout) {
  const auto& device = context.device;
  QUORBLE_TRY(vertices, device.create_buffer({"Composite Vertex Buffer", layout.composite_vertex_bytes(),
                                              gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst}));
  QUORBLE_TRY(blend, device.create_buffer({"Blend Uniform Buffer", layout.uniform_bytes(),
                                           gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst}));
  QUORBLE_TRY(mask, device.create_buffer({"Mask Uniform Buffer", layout.uniform_bytes(),
                                          gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst}));
  b.layout = layout;
  b.composite_vertex_buffer = *vertices;
  b.blend_uniform_buffer = *blend;
  b.mask_uniform_buffer = *mask;
  return {};
}

}  // namespace

gpu::Result<SharedBuffers> init_buffers(const GpuContext& context) {
  const auto& device = context.device;
  SharedBuffers b;
  if (auto made = create_slot_buffers(context, b, SlotLayout{}); !made)
    return tl::make_unexpected(made.error());
  // 80 bytes; its opacity (1.0) is declared for effect parts and read by
  // no composite entry point.
  std::array<CompositeUniforms, 5> uniforms{};
  QUORBLE_TRY(composite_uniforms,
              device.create_buffer_init({"Composite Uniform Buffer",
                                         std::as_bytes(std::span(uniforms)),
                                         gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst}));
  b.composite_uniform_buffer = *composite_uniforms;
  auto v = [](float x, float y, float u, float w) {
    CompositeVertex c;
    c.clip_position = {x, y, 0.0f, 1.0f};
    c.uv = {u, w};
    return c;
  };
  const CompositeQuad quad{v(-1, -1, 0, 1), v(1, -1, 1, 1), v(-1, 1, 0, 0),
                           v(1, -1, 1, 1),  v(1, 1, 1, 0),  v(-1, 1, 0, 0)};
  QUORBLE_TRY(fullscreen, device.create_buffer({"Fullscreen Quad Vertex Buffer", sizeof quad,
                                                gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst}));
  if (auto w = context.queue.write_buffer(*fullscreen, 0, std::as_bytes(std::span(quad))); !w)
    return tl::make_unexpected(w.error());
  b.fullscreen_quad_buffer = *fullscreen;
  return b;
}

gpu::Result<void> ensure_slot_capacity(const GpuContext& context, SharedBuffers& buffers,
                                       std::uint32_t slots) {
  if (slots <= buffers.layout.slot_capacity) return {};
  SlotLayout grown = buffers.layout;
  while (grown.slot_capacity < slots) grown.slot_capacity *= 2;
  const std::uint64_t max_bytes = context.device.limits().max_buffer_size;
  if (grown.composite_vertex_bytes() > max_bytes) {
    grown.slot_capacity = slots;
    if (grown.composite_vertex_bytes() > max_bytes)
      return tl::make_unexpected(gpu::Error{
          gpu::ErrorKind::OutOfMemory,
          "a frame of " + std::to_string(slots) + " layers exceeds the largest composite buffer"});
  }
  return create_slot_buffers(context, buffers, grown);
}

gpu::Result<CompositionTexture> create_composition_texture(const GpuContext& context,
                                                           gpu::TextureFormat format,
                                                           std::uint32_t width,
                                                           std::uint32_t height) {
  const auto max_side = context.device.limits().max_texture_dimension_2d;
  width = std::clamp(width, 1u, max_side);
  height = std::clamp(height, 1u, max_side);
  QUORBLE_TRY(texture, context.device.create_texture(
                           {.label = "Composition Texture",
                            .size = {width, height, 1},
                            .format = format,
                            .usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst |
                                     gpu::TextureUsage::TextureBinding |
                                     gpu::TextureUsage::RenderAttachment}));
  QUORBLE_TRY(view, texture->create_view());
  return CompositionTexture{*texture, *view, width, height};
}

gpu::Result<Bc1Blit> create_bc1_blit(const GpuContext& context, gpu::TextureFormat target) {
  const auto& device = context.device;
  QUORBLE_TRY(sampler, device.create_sampler({.label = "BC1 Blit Sampler",
                                              .mag_filter = gpu::FilterMode::Linear,
                                              .min_filter = gpu::FilterMode::Linear,
                                              .mipmap_filter = gpu::FilterMode::Nearest}));
  QUORBLE_TRY(layout, make_layout(device, "BC1 Blit BGL", {texture_entry(0), sampler_entry(1)}));
  auto pipeline_layout = device.create_pipeline_layout({"BC1 Blit Layout", {*layout}});
  if (!pipeline_layout) return tl::make_unexpected(pipeline_layout.error());
  QUORBLE_TRY(vs, shaders::compile_entry(device, Source::Bc1Blit, "vs_main"));
  QUORBLE_TRY(fs, shaders::compile_entry(device, Source::Bc1Blit, "fs_main"));
  gpu::RenderPipelineDescriptor desc;
  desc.label = "BC1 Blit Pipeline";
  desc.layout = *pipeline_layout;
  desc.vertex = {*vs, {}};
  desc.fragment = gpu::FragmentState{*fs, {gpu::ColorTargetState{target, std::nullopt}}};
  QUORBLE_TRY(pipeline, device.create_render_pipeline(desc));
  return Bc1Blit{*pipeline, *layout, *sampler};
}

}  // namespace quorble::render
