// Adapter choice, granted limits, misuse refused as error values, and shader
// compiler diagnostics.
#include <cmath>
#include <functional>

#include "gpu_fixture.h"

namespace quorble::render::gpu::testing {
namespace {

class GpuDeviceTest : public GpuTest {};

TEST_F(GpuDeviceTest, FallbackAdapterIsTheCpuImplementation) {
  const AdapterInfo info = adapter.info();
  EXPECT_EQ(info.backend, "Vulkan");
  EXPECT_FALSE(info.name.empty());
  auto fallback = instance.request_adapter({.force_fallback_adapter = true});
  ASSERT_TRUE(fallback) << fallback.error().message;
  EXPECT_EQ(fallback->info().device_type, DeviceType::Cpu);
}

TEST_F(GpuDeviceTest, RequestedLimitsAreClampedToTheAdapter) {
  // The renderer's fixed limit set asks for 20 uniform buffers per stage;
  // lavapipe has 15.
  Limits wanted;
  wanted.max_uniform_buffers_per_shader_stage = 20;
  wanted.max_texture_dimension_2d = 8192;
  wanted.max_buffer_size = 268435456;
  wanted.min_uniform_buffer_offset_alignment = 32;
  const Limits have = adapter.limits();
  auto made = adapter.request_device({"Limited Device", {}, wanted});
  ASSERT_TRUE(made) << made.error().message;
  const Limits granted = made->limits();
  EXPECT_EQ(granted.max_uniform_buffers_per_shader_stage, std::min(20u, have.max_uniform_buffers_per_shader_stage));
  EXPECT_EQ(granted.max_texture_dimension_2d, std::min(8192u, have.max_texture_dimension_2d));
  EXPECT_EQ(granted.max_buffer_size, std::min<uint64_t>(268435456, have.max_buffer_size));
  EXPECT_EQ(granted.min_uniform_buffer_offset_alignment, std::max(32u, have.min_uniform_buffer_offset_alignment));

  // One uniform buffer more than granted is refused by the layout, naming the limit.
  BindGroupLayoutDescriptor desc{"Too Many Uniforms", {}};
  for (uint32_t i = 0; i <= granted.max_uniform_buffers_per_shader_stage; ++i)
    desc.entries.push_back({.binding = i, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}});
  auto layout = made->create_bind_group_layout(desc);
  ASSERT_FALSE(layout);
  EXPECT_EQ(layout.error().kind, ErrorKind::Validation);
  EXPECT_NE(layout.error().message.find("uniform buffers"), std::string::npos) << layout.error().message;
}

TEST_F(GpuDeviceTest, MisuseIsRefusedAsAnErrorValue) {
  // Shared objects for the cases below.
  auto uniform = device.create_buffer({"Uniform", 512, BufferUsage::Uniform | BufferUsage::CopyDst});
  auto vertex = device.create_buffer({"Vertex", 64, BufferUsage::Vertex | BufferUsage::CopySrc});
  auto readback = device.create_buffer({"Readback", 4096, BufferUsage::MapRead | BufferUsage::CopyDst});
  ASSERT_TRUE(uniform && vertex && readback);
  auto sampled = make_texture(16, 16, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding | TextureUsage::CopySrc);
  auto target = make_target(16, 16);
  BindGroupLayoutDescriptor ld{"Uniform Layout", {}};
  ld.entries.push_back({.binding = 0, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}});
  auto layout = device.create_bind_group_layout(ld);
  ASSERT_TRUE(layout);
  auto storage_layout = device.create_bind_group_layout(
      {"Storage Layout",
       {{.binding = 0, .visibility = ShaderStage::Compute,
         .storage_texture = StorageTextureBindingLayout{TextureFormat::Rgba8Unorm}}}});
  ASSERT_TRUE(storage_layout) << storage_layout.error().message;
  auto storage = device.create_texture({.label = "Storage",
                                        .size = {16, 16, 1},
                                        .usage = TextureUsage::StorageBinding | TextureUsage::TextureBinding,
                                        .view_formats = {TextureFormat::Rgba8UnormSrgb}});
  ASSERT_TRUE(storage) << storage.error().message;
  auto vs = shader("VS", ShaderStageKind::Vertex, R"(#version 450
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)");
  auto fs = shader("FS", ShaderStageKind::Fragment, R"(#version 450
layout(location = 0) out vec4 color;
void main() { color = vec4(1.0); }
)");
  auto pipeline_layout = device.create_pipeline_layout({"Empty Layout", {}});
  ASSERT_TRUE(pipeline_layout);
  RenderPipelineDescriptor pd;
  pd.label = "Vertex Pipeline";
  pd.layout = *pipeline_layout;
  pd.vertex = {vs, {VertexBufferLayout{8, VertexStepMode::Vertex, {{VertexFormat::Float32x2, 0, 0}}}}};
  pd.fragment = FragmentState{fs, {ColorTargetState{TextureFormat::Rgba8Unorm}}};
  auto pipeline = device.create_render_pipeline(pd);
  ASSERT_TRUE(pipeline) << pipeline.error().message;

  // Runs `draw` inside a pass on `target`; the result of the draw call and of
  // the encoder's finish must both be errors.
  auto in_pass = [&](const std::function<Result<void>(RenderPass&)>& draw) -> Result<void> {
    auto encoder = device.create_command_encoder("Misuse");
    if (!encoder) return tl::unexpected(encoder.error());
    Result<void> result;
    {
      auto pass = encoder->begin_render_pass({"Misuse Pass", {RenderPassColorAttachment{view_of(target)}}});
      if (!pass) return tl::unexpected(pass.error());
      result = draw(*pass);
    }
    auto finished = encoder->finish();
    EXPECT_EQ(bool(finished), bool(result)) << "finish must fail after a refused command";
    return result;
  };
  auto as_void = [](auto r) -> Result<void> {
    if (r) return {};
    return tl::unexpected(r.error());
  };
  const bool bc = device.features().contains(Feature::TextureCompressionBc);
  const std::vector<uint8_t> sixteen(16, 7);

  struct Case {
    const char* name;
    std::function<Result<void>()> run;
    ErrorKind kind = ErrorKind::Validation;
  };
  const Case cases[] = {
      {"map-read buffer also used as vertices",
       [&] { return as_void(device.create_buffer({"Bad", 64, BufferUsage::MapRead | BufferUsage::Vertex})); }},
      {"buffer above the maximum size",
       [&] { return as_void(device.create_buffer({"Huge", device.limits().max_buffer_size + 4, BufferUsage::Vertex})); }},
      {"buffer mapped at creation with an odd size",
       [&] { return as_void(device.create_buffer({"Odd", 6, BufferUsage::Vertex, true})); }},
      {"queue write at an unaligned offset", [&] { return queue.write_buffer(*uniform, 2, bytes_of(sixteen)); }},
      {"queue write past the end", [&] { return queue.write_buffer(*uniform, 504, bytes_of(sixteen)); }},
      {"queue write without CopyDst", [&] { return queue.write_buffer(*vertex, 0, bytes_of(sixteen)); }},
      {"queue texture write with too little data",
       [&] { return queue.write_texture({target}, bytes_of(sixteen), {0, 64, 16}, {16, 16, 1}); }},
      {"texture with sample count 2",
       [&] { return as_void(device.create_texture({.label = "Two", .size = {4, 4, 1}, .sample_count = 2,
                                                    .usage = TextureUsage::RenderAttachment})); }},
      {"texture above the 2-D limit",
       [&] {
         const uint32_t too_big = device.limits().max_texture_dimension_2d + 1;
         return as_void(device.create_texture({.label = "Big", .size = {too_big, 1, 1},
                                               .usage = TextureUsage::TextureBinding}));
       }},
      {"BC1 texture not made of whole blocks",
       [&] { return as_void(device.create_texture({.label = "BC1", .size = {6, 4, 1}, .format = TextureFormat::Bc1RgbaUnorm,
                                                    .usage = TextureUsage::TextureBinding})); },
       bc ? ErrorKind::Validation : ErrorKind::Unsupported},
      {"multisampled texture that cannot be rendered to",
       [&] { return as_void(device.create_texture({.label = "MS", .size = {4, 4, 1}, .sample_count = 4,
                                                    .usage = TextureUsage::TextureBinding})); }},
      {"copy rows not padded to 256 bytes",
       [&] {
         auto encoder = device.create_command_encoder();
         return encoder->copy_texture_to_buffer({sampled}, {*readback, {0, 100, 16}}, {16, 16, 1});
       }},
      {"copy region outside the texture",
       [&] {
         auto encoder = device.create_command_encoder();
         return encoder->copy_texture_to_buffer({sampled, 0, {8, 8, 0}}, {*readback, {0, 256, 16}}, {16, 16, 1});
       }},
      {"copy into a buffer too small",
       [&] {
         auto encoder = device.create_command_encoder();
         return encoder->copy_texture_to_buffer({target}, {*readback, {256, 256, 16}}, {16, 16, 1});
       }},
      {"bind group buffer without Uniform usage",
       [&] {
         BindGroupDescriptor bd{"Bad Group", *layout, {}};
         bd.entries.push_back({.binding = 0, .buffer = BufferBinding{*vertex}});
         return as_void(device.create_bind_group(bd));
       }},
      {"bind group at an unaligned offset",
       [&] {
         BindGroupDescriptor bd{"Bad Group", *layout, {}};
         bd.entries.push_back({.binding = 0, .buffer = BufferBinding{*uniform, 16, 16}});
         return as_void(device.create_bind_group(bd));
       }},
      {"bind group missing an entry", [&] { return as_void(device.create_bind_group({"Empty", *layout, {}})); }},
      {"storage texture in an sRGB format",
       [&] { return as_void(device.create_texture({.label = "sRGB Store", .size = {4, 4, 1},
                                                    .format = TextureFormat::Rgba8UnormSrgb,
                                                    .usage = TextureUsage::StorageBinding})); }},
      {"storage binding of a format that cannot be stored",
       [&] {
         BindGroupLayoutDescriptor bad{"BGRA Store", {}};
         bad.entries.push_back({.binding = 0, .visibility = ShaderStage::Compute,
                                .storage_texture = StorageTextureBindingLayout{TextureFormat::Bgra8Unorm}});
         return as_void(device.create_bind_group_layout(bad));
       }},
      {"storage binding of a texture without the storage usage",
       [&] {
         BindGroupDescriptor bd{"Bad Store Group", *storage_layout, {}};
         bd.entries.push_back({.binding = 0, .texture_view = view_of(sampled)});
         return as_void(device.create_bind_group(bd));
       }},
      {"storage binding of a view in another format",
       [&] {
         // The sRGB view itself is fine (validation stays quiet); it cannot be stored to.
         auto srgb = storage->create_view({.label = "sRGB View", .format = TextureFormat::Rgba8UnormSrgb});
         if (!srgb) return Result<void>(tl::unexpected(srgb.error()));
         BindGroupDescriptor bd{"Bad Store Group", *storage_layout, {}};
         bd.entries.push_back({.binding = 0, .texture_view = *srgb});
         return as_void(device.create_bind_group(bd));
       }},
      {"sampler with a NaN level-of-detail clamp",
       [&] { return as_void(device.create_sampler({.label = "NaN", .lod_max_clamp = std::nanf("")})); }},
      {"map of a buffer without MapRead",
       [&] { return vertex->map_async(MapMode::Read, 0, 0, [](Result<void>) { ADD_FAILURE() << "no callback"; }); }},
      {"render pass on a texture that is not an attachment",
       [&] {
         auto encoder = device.create_command_encoder();
         return as_void(encoder->begin_render_pass({"Bad Pass", {RenderPassColorAttachment{view_of(sampled)}}}));
       }},
      {"command buffer submitted twice",
       [&] {
         auto cb = device.create_command_encoder()->finish();
         if (!cb) return Result<void>(tl::unexpected(cb.error()));
         const CommandBuffer twice[] = {*cb, *cb};
         return as_void(queue.submit(twice));
       }},
      {"draw without a pipeline", [&] { return in_pass([](RenderPass& p) { return p.draw(3); }); }},
      {"draw without its vertex buffer",
       [&] { return in_pass([&](RenderPass& p) {
           if (auto ok = p.set_pipeline(*pipeline); !ok) return ok;
           return p.draw(3);
         }); }},
      {"draw past the end of the vertex buffer",
       [&] { return in_pass([&](RenderPass& p) {
           if (auto ok = p.set_pipeline(*pipeline); !ok) return ok;
           if (auto ok = p.set_vertex_buffer(0, *vertex); !ok) return ok;
           return p.draw(9);  // 9 x 8 bytes from a 64-byte buffer
         }); }},
      {"scissor outside the attachment",
       [&] { return in_pass([](RenderPass& p) { return p.set_scissor_rect(8, 8, 9, 1); }); }},
      {"pipeline whose vertex attribute overruns its stride",
       [&] {
         RenderPipelineDescriptor bad = pd;
         bad.vertex.buffers[0].attributes[0].offset = 4;
         return as_void(device.create_render_pipeline(bad));
       }},
      {"pipeline blending into a compressed format",
       [&] {
         RenderPipelineDescriptor bad = pd;
         bad.fragment->targets[0].format = TextureFormat::Bc1RgbaUnorm;
         return as_void(device.create_render_pipeline(bad));
       }},
  };
  for (const auto& c : cases) {
    const Result<void> result = c.run();
    ASSERT_FALSE(result) << c.name << " was accepted";
    EXPECT_EQ(result.error().kind, c.kind) << c.name << ": " << result.error().message;
    EXPECT_FALSE(result.error().message.empty()) << c.name;
  }
  ASSERT_TRUE(device.poll(PollMode::Poll));
}

TEST_F(GpuDeviceTest, ShaderErrorsNameTheModuleAndLine) {
  struct Case {
    const char* label;
    ShaderStageKind stage;
    const char* source;
    int line;
  };
  const Case cases[] = {
      {"Blend Mode Shader", ShaderStageKind::Fragment,
       "#version 450\nlayout(location = 0) out vec4 color;\nvoid main() { color = undeclared_value; }\n", 3},
      {"Common Shader", ShaderStageKind::Vertex,
       "#version 450\n\nvoid main() {\n  float x = 1.0\n  gl_Position = vec4(x);\n}\n", 5},
      {"Mask Composite Shader", ShaderStageKind::Fragment,
       "#version 450\nlayout(location = 0) out vec4 color;\nvoid main() {\n  int i = 0;\n  vec2 v = i;\n  color = vec4(v, 0.0, 1.0);\n}\n",
       5},
  };
  for (const auto& c : cases) {
    auto module = device.create_shader_module({c.label, c.stage, c.source});
    ASSERT_FALSE(module) << c.label;
    EXPECT_EQ(module.error().kind, ErrorKind::ShaderCompilation);
    const std::string where = std::string(c.label) + ":" + std::to_string(c.line) + ":";
    EXPECT_NE(module.error().message.find(where), std::string::npos)
        << "expected " << where << " in: " << module.error().message;
  }
}

}  // namespace
}  // namespace quorble::render::gpu::testing
