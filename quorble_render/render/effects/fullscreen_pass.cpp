#include "render/effects/fullscreen_pass.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "render/effects/handler_registry.h"
#include "render/renderer.h"
#include "render/shaders/shader_library.h"

namespace quorble::render {

FullscreenEffectPipeline build_fullscreen_effect_pipeline(const gpu::Device& device,
                                                          gpu::TextureFormat format,
                                                          const std::string& name,
                                                          const std::string& pipeline_label,
                                                          std::string_view fragment) {
  gpu::BindGroupLayoutDescriptor ld{name + " BindGroupLayout", {}};
  ld.entries.push_back({.binding = 0, .visibility = gpu::ShaderStage::Fragment, .texture = gpu::TextureBindingLayout{}});
  ld.entries.push_back({.binding = 1, .visibility = gpu::ShaderStage::Fragment, .sampler = gpu::SamplerBindingLayout{}});
  ld.entries.push_back({.binding = 2, .visibility = gpu::ShaderStage::Fragment, .buffer = gpu::BufferBindingLayout{}});
  auto layout = device.create_bind_group_layout(ld);
  if (!layout) {
    spdlog::warn("{} handler could not build its layout: {}", name, layout.error().message);
    return {};
  }
  auto pipeline_layout = device.create_pipeline_layout({name + " PipelineLayout", {*layout}});
  auto vs = device.create_shader_module(
      {name + " Shader", gpu::ShaderStageKind::Vertex, shaders::fullscreen_triangle_vertex()});
  auto fs = device.create_shader_module(
      {name + " Shader", gpu::ShaderStageKind::Fragment, std::string(fragment)});
  if (!pipeline_layout || !vs || !fs) {
    spdlog::warn("{} handler could not build its shader", name);
    return {};
  }
  gpu::RenderPipelineDescriptor desc;
  desc.label = pipeline_label;
  desc.layout = *pipeline_layout;
  desc.vertex = {*vs, {}};
  desc.fragment = gpu::FragmentState{*fs, {gpu::ColorTargetState{format, gpu::BlendState::replace()}}};
  auto pipeline = device.create_render_pipeline(desc);
  if (!pipeline) {
    spdlog::warn("{} handler could not build its pipeline: {}", name, pipeline.error().message);
    return {};
  }
  return {*pipeline, *layout};
}

std::optional<gpu::Texture> run_fullscreen_effect(const EffectContext& context,
                                                  const FullscreenEffectPipeline& pipeline,
                                                  const std::string& name,
                                                  std::span<const std::byte> uniforms,
                                                  std::string_view bind_group_suffix) {
  if (!pipeline || !context.device || !context.queue || !context.encoder || !context.pool)
    return std::nullopt;
  auto texture = context.pool->get_texture(
      *context.device, std::max(context.output_width, 1u), std::max(context.output_height, 1u),
      context.format,
      gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment,
      1, name + " Output");
  if (!texture) return std::nullopt;
  // A pass that cannot be recorded hands its output back for the next one.
  const auto give_back = [&] {
    context.pool->return_texture(std::move(*texture));
    return std::nullopt;
  };
  auto view = texture->create_view();
  if (!view) return give_back();
  // The uniform buffer comes from the pool and goes back after recording:
  // the pool holds it for the frames-in-flight delay, so the GPU has read
  // it before anyone writes it again.
  auto got = context.pool->get_buffer_with_status(
      *context.device, uniforms.size(), gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst,
      name + " Uniforms");
  if (!got) return give_back();
  gpu::Buffer buffer = std::move(got->first);
  if (got->second && context.stats) ++context.stats->buffers_created;
  const auto give_back_both = [&] {
    context.pool->return_buffer(std::move(buffer));
    return give_back();
  };
  if (!context.queue->write_buffer(buffer, 0, uniforms)) return give_back_both();
  if (FrameCounters* stats = context.stats) {
    ++stats->buffer_write_calls;
    stats->buffer_write_bytes += uniforms.size();
  }
  auto group = create_simple_bind_group(*context.device, pipeline.layout,
                                        name + std::string(bind_group_suffix),
                                        context.input, context.sampler, buffer);
  if (!group) return give_back_both();
  gpu::RenderPassColorAttachment a{*view};
  a.clear_value = {0, 0, 0, 0};
  auto pass = context.encoder->begin_render_pass({name + " Pass", {a}});
  if (!pass) return give_back_both();
  (void)pass->set_pipeline(pipeline.pipeline);
  (void)pass->set_bind_group(0, *group);
  (void)pass->draw(3, 1);
  pass->end();
  if (FrameCounters* stats = context.stats) {
    ++stats->bind_groups_created;
    ++stats->render_passes;
    ++stats->draw_calls;
  }
  context.pool->return_buffer(std::move(buffer));
  return *texture;
}

}  // namespace quorble::render
