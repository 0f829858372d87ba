#include "ui/renderer/painter.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace quorble::ui::renderer {

namespace gpu = render::gpu;

namespace {

constexpr std::string_view kVertexShader = R"(#version 450
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_color;
layout(set = 0, binding = 0) uniform Screen {
  vec2 scale;
  vec2 translate;
} screen;
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 color;
void main() {
  uv = in_uv;
  color = in_color;
  gl_Position = vec4(in_position * screen.scale + screen.translate, 0.0, 1.0);
}
)";

constexpr std::string_view kFragmentShader = R"(#version 450
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 color;
layout(set = 1, binding = 0) uniform texture2D image;
layout(set = 1, binding = 1) uniform sampler image_sampler;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = color * texture(sampler2D(image, image_sampler), uv);
}
)";

std::string failure(std::string_view what, const gpu::Error& error) {
  return "UI painter: " + std::string(what) + ": " + error.message;
}

// Buffer sizes grow in powers of two so a busy frame does not reallocate on
// every small change.
uint64_t grown_size(uint64_t needed) {
  uint64_t size = 4096;
  while (size < needed) size *= 2;
  return size;
}

}  // namespace

tl::expected<Painter, std::string> Painter::create(const gpu::Device& device,
                                                   gpu::TextureFormat target_format) {
  Painter p;
  p.device_ = device;
  gpu::BindGroupLayoutDescriptor ul{"UI Screen Layout", {}};
  ul.entries.push_back({.binding = 0, .visibility = gpu::ShaderStage::Vertex, .buffer = gpu::BufferBindingLayout{}});
  auto uniform_layout = device.create_bind_group_layout(ul);
  if (!uniform_layout) return tl::unexpected(failure("screen layout", uniform_layout.error()));
  gpu::BindGroupLayoutDescriptor tl_desc{"UI Texture Layout", {}};
  tl_desc.entries.push_back({.binding = 0, .visibility = gpu::ShaderStage::Fragment, .texture = gpu::TextureBindingLayout{}});
  tl_desc.entries.push_back({.binding = 1, .visibility = gpu::ShaderStage::Fragment, .sampler = gpu::SamplerBindingLayout{}});
  auto texture_layout = device.create_bind_group_layout(tl_desc);
  if (!texture_layout) return tl::unexpected(failure("texture layout", texture_layout.error()));
  auto layout = device.create_pipeline_layout({"UI Pipeline Layout", {*uniform_layout, *texture_layout}});
  if (!layout) return tl::unexpected(failure("pipeline layout", layout.error()));
  auto vs = device.create_shader_module({"UI Vertex Shader", gpu::ShaderStageKind::Vertex, kVertexShader});
  if (!vs) return tl::unexpected(failure("vertex shader", vs.error()));
  auto fs = device.create_shader_module({"UI Fragment Shader", gpu::ShaderStageKind::Fragment, kFragmentShader});
  if (!fs) return tl::unexpected(failure("fragment shader", fs.error()));

  gpu::RenderPipelineDescriptor desc;
  desc.label = "UI Pipeline";
  desc.layout = *layout;
  desc.vertex.module = *vs;
  desc.vertex.buffers.push_back(gpu::VertexBufferLayout{
      sizeof(ImDrawVert),
      gpu::VertexStepMode::Vertex,
      {{gpu::VertexFormat::Float32x2, offsetof(ImDrawVert, pos), 0},
       {gpu::VertexFormat::Float32x2, offsetof(ImDrawVert, uv), 1},
       {gpu::VertexFormat::Unorm8x4, offsetof(ImDrawVert, col), 2}}});
  // Straight-alpha colour over the target; the target's alpha accumulates
  // coverage so an offscreen read-back stays opaque over the black clear.
  gpu::BlendState blend;
  blend.color = {gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::OneMinusSrcAlpha, gpu::BlendOperation::Add};
  blend.alpha = {gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha, gpu::BlendOperation::Add};
  desc.fragment = gpu::FragmentState{*fs, {gpu::ColorTargetState{target_format, blend}}};
  auto pipeline = device.create_render_pipeline(desc);
  if (!pipeline) return tl::unexpected(failure("pipeline", pipeline.error()));

  auto sampler = device.create_sampler({.label = "UI Sampler",
                                        .mag_filter = gpu::FilterMode::Linear,
                                        .min_filter = gpu::FilterMode::Linear});
  if (!sampler) return tl::unexpected(failure("sampler", sampler.error()));
  auto uniforms = device.create_buffer({"UI Screen Uniforms", 256, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  if (!uniforms) return tl::unexpected(failure("screen uniforms", uniforms.error()));
  gpu::BindGroupDescriptor ug{"UI Screen Bind Group", *uniform_layout, {}};
  ug.entries.push_back({.binding = 0, .buffer = gpu::BufferBinding{*uniforms}});
  auto uniform_group = device.create_bind_group(ug);
  if (!uniform_group) return tl::unexpected(failure("screen bind group", uniform_group.error()));

  p.pipeline_ = *pipeline;
  p.uniform_layout_ = *uniform_layout;
  p.texture_layout_ = *texture_layout;
  p.sampler_ = *sampler;
  p.uniforms_ = *uniforms;
  p.uniform_group_ = *uniform_group;
  return p;
}

tl::expected<void, std::string> Painter::set_texture(TextureId id, const gpu::Texture& texture) {
  auto view = texture.create_view();
  if (!view) return tl::unexpected(failure("texture view", view.error()));
  gpu::BindGroupDescriptor d{"UI Texture Bind Group", texture_layout_, {}};
  d.entries.push_back({.binding = 0, .texture_view = *view});
  d.entries.push_back({.binding = 1, .sampler = sampler_});
  auto group = device_.create_bind_group(d);
  if (!group) return tl::unexpected(failure("texture bind group", group.error()));
  bind_groups_[id] = *group;
  return {};
}

void Painter::forget_texture(TextureId id) { bind_groups_.erase(id); }

tl::expected<void, std::string> Painter::upload_font_atlas(const gpu::Queue& queue, ImFontAtlas& atlas) {
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!pixels || width <= 0 || height <= 0) return tl::unexpected(std::string("UI painter: the font atlas is empty"));
  auto texture = device_.create_texture({.label = "UI Font Atlas",
                                         .size = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1},
                                         .format = gpu::TextureFormat::Rgba8Unorm,
                                         .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
  if (!texture) return tl::unexpected(failure("font atlas texture", texture.error()));
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  auto written = queue.write_texture({*texture}, std::as_bytes(std::span(pixels, bytes)),
                                     {.bytes_per_row = static_cast<uint32_t>(width) * 4},
                                     {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1});
  if (!written) return tl::unexpected(failure("font atlas upload", written.error()));
  if (auto set = set_texture(kFontAtlasTextureId, *texture); !set) return set;
  font_texture_ = *texture;
  atlas.SetTexID(kFontAtlasTextureId);
  return {};
}

tl::expected<void, std::string> Painter::draw(const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                                              const gpu::TextureView& target, const ImDrawData* data) {
  stats_ = {};
  const gpu::Extent3d size = target.size();
  gpu::RenderPassColorAttachment attachment{target};
  attachment.load_op = gpu::LoadOp::Clear;
  attachment.clear_value = {0.0, 0.0, 0.0, 1.0};
  const bool has_geometry = data && data->Valid && data->TotalVtxCount > 0 && data->DisplaySize.x > 0.0f &&
                            data->DisplaySize.y > 0.0f;
  if (has_geometry) {
    // One upload of every list's vertices and indices, lists back to back.
    vertex_bytes_.resize(static_cast<size_t>(data->TotalVtxCount) * sizeof(ImDrawVert));
    const size_t index_size = static_cast<size_t>(data->TotalIdxCount) * sizeof(ImDrawIdx);
    index_bytes_.resize((index_size + 3) & ~size_t{3});
    size_t vo = 0;
    size_t io = 0;
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      const size_t vb = static_cast<size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert);
      const size_t ib = static_cast<size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
      std::memcpy(vertex_bytes_.data() + vo, list->VtxBuffer.Data, vb);
      std::memcpy(index_bytes_.data() + io, list->IdxBuffer.Data, ib);
      vo += vb;
      io += ib;
    }
    if (!vertices_ || vertices_.size() < vertex_bytes_.size()) {
      auto b = device_.create_buffer({"UI Vertices", grown_size(vertex_bytes_.size()),
                                      gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
      if (!b) return tl::unexpected(failure("vertex buffer", b.error()));
      vertices_ = *b;
    }
    if (!indices_ || indices_.size() < index_bytes_.size()) {
      auto b = device_.create_buffer({"UI Indices", grown_size(index_bytes_.size()),
                                      gpu::BufferUsage::Index | gpu::BufferUsage::CopyDst});
      if (!b) return tl::unexpected(failure("index buffer", b.error()));
      indices_ = *b;
    }
    if (auto r = queue.write_buffer(vertices_, 0, vertex_bytes_); !r) return tl::unexpected(failure("vertex upload", r.error()));
    if (auto r = queue.write_buffer(indices_, 0, index_bytes_); !r) return tl::unexpected(failure("index upload", r.error()));
    const float screen[4] = {2.0f / data->DisplaySize.x, -2.0f / data->DisplaySize.y,
                             -1.0f - data->DisplayPos.x * (2.0f / data->DisplaySize.x),
                             1.0f + data->DisplayPos.y * (2.0f / data->DisplaySize.y)};
    if (auto r = queue.write_buffer(uniforms_, 0, std::as_bytes(std::span(screen))); !r)
      return tl::unexpected(failure("screen upload", r.error()));
  }

  auto pass = encoder.begin_render_pass({"UI Pass", {attachment}});
  if (!pass) return tl::unexpected(failure("render pass", pass.error()));
  if (has_geometry) {
    (void)pass->set_pipeline(pipeline_);
    (void)pass->set_bind_group(0, uniform_group_);
    (void)pass->set_vertex_buffer(0, vertices_);
    (void)pass->set_index_buffer(indices_, sizeof(ImDrawIdx) == 2 ? gpu::IndexFormat::Uint16 : gpu::IndexFormat::Uint32);
    (void)pass->set_viewport(0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height));
    const ImVec2 origin = data->DisplayPos;
    const ImVec2 scale = data->FramebufferScale;
    uint32_t global_vertex = 0;
    uint32_t global_index = 0;
    TextureId bound = 0;
    bool any_bound = false;
    for (int n = 0; n < data->CmdListsCount; ++n) {
      const ImDrawList* list = data->CmdLists[n];
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        if (cmd.UserCallback || cmd.ElemCount == 0) continue;
        // The clip rectangle in framebuffer pixels, cut to the target.
        const float x0 = std::max(0.0f, (cmd.ClipRect.x - origin.x) * scale.x);
        const float y0 = std::max(0.0f, (cmd.ClipRect.y - origin.y) * scale.y);
        const float x1 = std::min(static_cast<float>(size.width), (cmd.ClipRect.z - origin.x) * scale.x);
        const float y1 = std::min(static_cast<float>(size.height), (cmd.ClipRect.w - origin.y) * scale.y);
        if (x1 <= x0 || y1 <= y0) {
          ++stats_.skipped_commands;
          continue;
        }
        const TextureId id = cmd.GetTexID();
        if (!any_bound || id != bound) {
          const auto it = bind_groups_.find(id);
          if (it == bind_groups_.end()) {
            // A texture that is gone draws nothing rather than something wrong.
            ++stats_.skipped_commands;
            continue;
          }
          (void)pass->set_bind_group(1, it->second);
          bound = id;
          any_bound = true;
        }
        const auto sx = static_cast<uint32_t>(x0);
        const auto sy = static_cast<uint32_t>(y0);
        (void)pass->set_scissor_rect(sx, sy, static_cast<uint32_t>(x1 + 0.5f) - sx,
                                     static_cast<uint32_t>(y1 + 0.5f) - sy);
        (void)pass->draw_indexed(cmd.ElemCount, 1, global_index + cmd.IdxOffset,
                                 static_cast<int32_t>(global_vertex + cmd.VtxOffset));
        ++stats_.draw_calls;
        stats_.indices += cmd.ElemCount;
      }
      global_vertex += static_cast<uint32_t>(list->VtxBuffer.Size);
      global_index += static_cast<uint32_t>(list->IdxBuffer.Size);
    }
    stats_.vertices = global_vertex;
  }
  pass->end();
  return {};
}

}  // namespace quorble::ui::renderer
