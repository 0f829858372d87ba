// Drawing through the GPU layer and reading the pixels back.
#include <cstdlib>

#include "gpu_fixture.h"

namespace quorble::render::gpu::testing {
namespace {

// One triangle covering the target, from the vertex index alone; uv (0, 0) is
// the top-left corner of the target.
constexpr std::string_view kFullscreenVs = R"(#version 450
layout(location = 0) out vec2 v_uv;
void main() {
  float x = float((gl_VertexIndex & 1) * 4 - 1);
  float y = float((gl_VertexIndex & 2) * 2 - 1);
  v_uv = vec2(x * 0.5 + 0.5, -y * 0.5 + 0.5);
  gl_Position = vec4(x, y, 0.0, 1.0);
}
)";

constexpr std::string_view kSampleFs = R"(#version 450
layout(set = 0, binding = 0) uniform texture2D t_color;
layout(set = 0, binding = 1) uniform sampler s_color;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 color;
void main() { color = texture(sampler2D(t_color, s_color), v_uv); }
)";

constexpr std::string_view kUniformColorFs = R"(#version 450
layout(set = 0, binding = 0) uniform Params { vec4 color; } params;
layout(location = 0) out vec4 color;
void main() { color = params.color; }
)";

struct Rgba {
  int r, g, b, a;
};

Rgba pixel(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y) {
  const size_t i = (size_t{y} * width + x) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

void expect_near(const Rgba& got, const Rgba& want, int tolerance, const std::string& where) {
  EXPECT_LE(std::abs(got.r - want.r), tolerance) << where << " red " << got.r << " vs " << want.r;
  EXPECT_LE(std::abs(got.g - want.g), tolerance) << where << " green " << got.g << " vs " << want.g;
  EXPECT_LE(std::abs(got.b - want.b), tolerance) << where << " blue " << got.b << " vs " << want.b;
  EXPECT_LE(std::abs(got.a - want.a), tolerance) << where << " alpha " << got.a << " vs " << want.a;
}

class GpuRenderTest : public GpuTest {
 protected:
  BindGroupLayout sampled_layout() {
    BindGroupLayoutDescriptor desc{"Sampled Layout", {}};
    desc.entries.push_back({.binding = 0, .visibility = ShaderStage::Fragment, .texture = TextureBindingLayout{}});
    desc.entries.push_back({.binding = 1, .visibility = ShaderStage::Fragment, .sampler = SamplerBindingLayout{}});
    auto l = device.create_bind_group_layout(desc);
    EXPECT_TRUE(l) << l.error().message;
    return *l;
  }

  BindGroupLayout uniform_layout() {
    BindGroupLayoutDescriptor desc{"Uniform Layout", {}};
    desc.entries.push_back({.binding = 0, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}});
    auto l = device.create_bind_group_layout(desc);
    EXPECT_TRUE(l) << l.error().message;
    return *l;
  }

  RenderPipeline pipeline(const std::string& label, const BindGroupLayout& layout, const ShaderModule& vs,
                          const ShaderModule& fs, TextureFormat format, std::optional<BlendState> blend,
                          uint32_t samples = 1, std::vector<VertexBufferLayout> buffers = {}) {
    auto pl = device.create_pipeline_layout({label + " Layout", {layout}});
    EXPECT_TRUE(pl) << pl.error().message;
    RenderPipelineDescriptor desc;
    desc.label = label;
    desc.layout = *pl;
    desc.vertex = {vs, std::move(buffers)};
    desc.multisample.count = samples;
    desc.fragment = FragmentState{fs, {ColorTargetState{format, blend}}};
    auto p = device.create_render_pipeline(desc);
    EXPECT_TRUE(p) << p.error().message;
    return p ? *p : RenderPipeline{};
  }

  Buffer uniform_color(float r, float g, float b, float a) {
    const float color[4] = {r, g, b, a};
    auto buffer = device.create_buffer_init({"Params", bytes_of(color, sizeof color), BufferUsage::Uniform});
    EXPECT_TRUE(buffer) << buffer.error().message;
    return *buffer;
  }

  void submit(CommandEncoder& encoder) {
    auto cb = encoder.finish();
    ASSERT_TRUE(cb) << cb.error().message;
    auto submitted = queue.submit(*cb);
    ASSERT_TRUE(submitted) << submitted.error().message;
  }
};

TEST_F(GpuRenderTest, ClearsAndReadsBack) {
  // 65 texels wide: the read-back rows are padded to 512 bytes.
  auto target = make_target(65, 3);
  auto encoder = device.create_command_encoder("Clear Encoder");
  ASSERT_TRUE(encoder);
  {
    RenderPassColorAttachment a{view_of(target)};
    a.clear_value = {32.0 / 255.0, 64.0 / 255.0, 128.0 / 255.0, 1.0};
    auto pass = encoder->begin_render_pass({"Clear Pass", {a}});
    ASSERT_TRUE(pass) << pass.error().message;
    pass->end();
  }
  submit(*encoder);
  const auto pixels = read_texture(target);
  ASSERT_EQ(pixels.size(), 65u * 3u * 4u);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 65; ++x) expect_near(pixel(pixels, 65, x, y), {32, 64, 128, 255}, 0, "clear");
}

TEST_F(GpuRenderTest, TexturedUniformDrawHitsExactPixels) {
  // Texel (x, y) holds (60x, 60y, 200, 254); the draw scales by a uniform and
  // must land texel (0, 0) on the top-left pixel: y-up clip space, top-left
  // texture origin.
  constexpr uint32_t kSize = 4;
  std::vector<uint8_t> texels;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x)
      texels.insert(texels.end(), {uint8_t(60 * x), uint8_t(60 * y), 200, 254});
  auto source = make_texture(kSize, kSize, TextureFormat::Rgba8Unorm,
                             TextureUsage::TextureBinding | TextureUsage::CopyDst, 1, "Source");
  ASSERT_TRUE(queue.write_texture({source}, bytes_of(texels), {0, kSize * 4, kSize}, {kSize, kSize, 1}));

  const std::string_view vs_src = R"(#version 450
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec2 v_uv;
void main() { v_uv = uv; gl_Position = vec4(position, 0.0, 1.0); }
)";
  const std::string_view fs_src = R"(#version 450
layout(set = 0, binding = 0) uniform texture2D t_color;
layout(set = 0, binding = 1) uniform sampler s_color;
layout(set = 0, binding = 2) uniform Params { vec4 scale; } params;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 color;
void main() { color = texture(sampler2D(t_color, s_color), v_uv) * params.scale; }
)";
  BindGroupLayoutDescriptor ld{"Textured Layout", {}};
  ld.entries.push_back({.binding = 0, .visibility = ShaderStage::Fragment, .texture = TextureBindingLayout{}});
  ld.entries.push_back({.binding = 1, .visibility = ShaderStage::Fragment, .sampler = SamplerBindingLayout{}});
  ld.entries.push_back({.binding = 2, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}});
  auto layout = device.create_bind_group_layout(ld);
  ASSERT_TRUE(layout) << layout.error().message;
  VertexBufferLayout vertex_layout{16, VertexStepMode::Vertex,
                                   {{VertexFormat::Float32x2, 0, 0}, {VertexFormat::Float32x2, 8, 1}}};
  auto pipe = pipeline("Textured Pipeline", *layout, shader("Textured VS", ShaderStageKind::Vertex, vs_src),
                       shader("Textured FS", ShaderStageKind::Fragment, fs_src), TextureFormat::Rgba8Unorm,
                       std::nullopt, 1, {vertex_layout});
  // Two triangles; (-1, 1) is the top-left corner with uv (0, 0).
  const std::vector<float> quad = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, -1, 1, 1, 1, 1, 1, 0, -1, 1, 0, 0};
  auto vertices = device.create_buffer_init({"Quad", bytes_of(quad), BufferUsage::Vertex});
  ASSERT_TRUE(vertices);
  auto sampler = device.create_sampler({.label = "Nearest"});
  ASSERT_TRUE(sampler);
  auto params = uniform_color(1.0f, 1.0f, 0.5f, 1.0f);
  BindGroupDescriptor bd{"Textured Group", *layout, {}};
  bd.entries.push_back({.binding = 0, .texture_view = view_of(source)});
  bd.entries.push_back({.binding = 1, .sampler = *sampler});
  bd.entries.push_back({.binding = 2, .buffer = BufferBinding{params}});
  auto group = device.create_bind_group(bd);
  ASSERT_TRUE(group) << group.error().message;

  auto target = make_target(kSize, kSize);
  auto encoder = device.create_command_encoder("Draw Encoder");
  ASSERT_TRUE(encoder);
  {
    auto pass = encoder->begin_render_pass({"Draw Pass", {RenderPassColorAttachment{view_of(target)}}});
    ASSERT_TRUE(pass);
    ASSERT_TRUE(pass->set_pipeline(pipe));
    ASSERT_TRUE(pass->set_bind_group(0, *group));
    ASSERT_TRUE(pass->set_vertex_buffer(0, *vertices));
    auto drawn = pass->draw(6);
    ASSERT_TRUE(drawn) << drawn.error().message;
  }
  submit(*encoder);
  const auto pixels = read_texture(target);
  ASSERT_EQ(pixels.size(), kSize * kSize * 4);
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x)
      expect_near(pixel(pixels, kSize, x, y), {int(60 * x), int(60 * y), 100, 254}, 0,
                  "pixel " + std::to_string(x) + "," + std::to_string(y));
}

TEST_F(GpuRenderTest, PremultipliedSourceOverBlending) {
  struct Case {
    const char* name;
    Color source;  // premultiplied
    Color destination;
    Rgba expected;
  };
  const Case cases[] = {
      {"opaque source replaces", {0.2, 0.4, 0.6, 1.0}, {0, 0, 1, 1}, {51, 102, 153, 255}},
      {"half red over half blue", {0.5, 0, 0, 0.5}, {0, 0, 0.5, 0.5}, {128, 0, 64, 191}},
      {"transparent source keeps", {0, 0, 0, 0}, {0.2, 0.4, 0.6, 0.8}, {51, 102, 153, 204}},
      {"over transparent", {0.25, 0.25, 0, 0.5}, {0, 0, 0, 0}, {64, 64, 0, 128}},
  };
  auto layout = uniform_layout();
  auto pipe = pipeline("Blend Pipeline", layout, shader("Fullscreen VS", ShaderStageKind::Vertex, kFullscreenVs),
                       shader("Color FS", ShaderStageKind::Fragment, kUniformColorFs), TextureFormat::Rgba8Unorm,
                       BlendState::premultiplied_alpha_blending());
  for (const auto& c : cases) {
    auto params = uniform_color(float(c.source.r), float(c.source.g), float(c.source.b), float(c.source.a));
    BindGroupDescriptor bd{"Color Group", layout, {}};
    bd.entries.push_back({.binding = 0, .buffer = BufferBinding{params}});
    auto group = device.create_bind_group(bd);
    ASSERT_TRUE(group);
    auto target = make_target(2, 2);
    auto encoder = device.create_command_encoder();
    ASSERT_TRUE(encoder);
    {
      RenderPassColorAttachment a{view_of(target)};
      a.clear_value = c.destination;
      auto pass = encoder->begin_render_pass({"Blend Pass", {a}});
      ASSERT_TRUE(pass);
      ASSERT_TRUE(pass->set_pipeline(pipe));
      ASSERT_TRUE(pass->set_bind_group(0, *group));
      ASSERT_TRUE(pass->draw(3));
    }
    submit(*encoder);
    const auto pixels = read_texture(target);
    ASSERT_EQ(pixels.size(), 16u);
    expect_near(pixel(pixels, 2, 1, 1), c.expected, 1, c.name);
  }
}

TEST_F(GpuRenderTest, MultisampledDrawResolves) {
  const auto counts = adapter.supported_sample_counts(TextureFormat::Rgba8Unorm);
  ASSERT_NE(std::find(counts.begin(), counts.end(), 4u), counts.end());
  // The lower-left half of an 8x8 target: the pixels along the diagonal are
  // partly covered and resolve to in-between values.
  constexpr uint32_t kSize = 8;
  const std::string_view vs_src = R"(#version 450
void main() {
  vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0));
  gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
}
)";
  auto layout = uniform_layout();
  auto pipe = pipeline("MSAA Pipeline", layout, shader("Corner VS", ShaderStageKind::Vertex, vs_src),
                       shader("Color FS", ShaderStageKind::Fragment, kUniformColorFs), TextureFormat::Rgba8Unorm,
                       std::nullopt, 4);
  auto params = uniform_color(1, 1, 1, 1);
  BindGroupDescriptor bd{"Color Group", layout, {}};
  bd.entries.push_back({.binding = 0, .buffer = BufferBinding{params}});
  auto group = device.create_bind_group(bd);
  ASSERT_TRUE(group);
  auto multisampled = make_texture(kSize, kSize, TextureFormat::Rgba8Unorm, TextureUsage::RenderAttachment, 4, "MSAA");
  auto resolved = make_target(kSize, kSize);
  auto encoder = device.create_command_encoder();
  ASSERT_TRUE(encoder);
  {
    RenderPassColorAttachment a{view_of(multisampled), view_of(resolved), LoadOp::Clear, StoreOp::Discard};
    auto pass = encoder->begin_render_pass({"MSAA Pass", {a}});
    ASSERT_TRUE(pass) << pass.error().message;
    ASSERT_TRUE(pass->set_pipeline(pipe));
    ASSERT_TRUE(pass->set_bind_group(0, *group));
    ASSERT_TRUE(pass->draw(3));
  }
  submit(*encoder);
  const auto pixels = read_texture(resolved);
  ASSERT_EQ(pixels.size(), kSize * kSize * 4);
  EXPECT_EQ(pixel(pixels, kSize, 0, kSize - 1).a, 255);  // bottom-left inside
  EXPECT_EQ(pixel(pixels, kSize, kSize - 1, 0).a, 0);    // top-right outside
  int partial = 0;
  double coverage = 0;
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x) {
      const int a = pixel(pixels, kSize, x, y).a;
      partial += a > 0 && a < 255;
      coverage += a / 255.0;
    }
  }
  EXPECT_GE(partial, 1);
  EXPECT_NEAR(coverage, kSize * kSize / 2.0, 2.0);
}

TEST_F(GpuRenderTest, SamplesBc1Texture) {
  // One 4x4 block: red and blue end points, block row r uses palette entry r
  // (red, blue, two thirds red, one third red).
  const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
  TextureDescriptor desc;
  desc.label = "BC1 Texture";
  desc.size = {4, 4, 1};
  desc.format = TextureFormat::Bc1RgbaUnorm;
  desc.usage = TextureUsage::TextureBinding | TextureUsage::CopyDst;
  auto texture = device.create_texture(desc);
  if (!adapter.features().contains(Feature::TextureCompressionBc)) {
    // Without the feature the texture is refused with a clear error.
    ASSERT_FALSE(texture);
    EXPECT_EQ(texture.error().kind, ErrorKind::Unsupported);
    GTEST_SKIP() << "adapter " << adapter.info().name << " cannot sample BC1";
  }
  ASSERT_TRUE(texture) << texture.error().message;
  ASSERT_TRUE(queue.write_texture({*texture}, bytes_of(block, sizeof block), {0, 8, 1}, {4, 4, 1}));

  auto layout = sampled_layout();
  auto pipe = pipeline("BC1 Blit Pipeline", layout, shader("BC1 Blit VS", ShaderStageKind::Vertex, kFullscreenVs),
                       shader("BC1 Blit FS", ShaderStageKind::Fragment, kSampleFs), TextureFormat::Rgba8Unorm,
                       std::nullopt);
  auto sampler = device.create_sampler({.label = "BC1 Blit Sampler"});
  ASSERT_TRUE(sampler);
  BindGroupDescriptor bd{"BC1 Group", layout, {}};
  bd.entries.push_back({.binding = 0, .texture_view = view_of(*texture)});
  bd.entries.push_back({.binding = 1, .sampler = *sampler});
  auto group = device.create_bind_group(bd);
  ASSERT_TRUE(group) << group.error().message;
  auto target = make_target(4, 4);
  auto encoder = device.create_command_encoder();
  ASSERT_TRUE(encoder);
  {
    auto pass = encoder->begin_render_pass({"BC1 Pass", {RenderPassColorAttachment{view_of(target)}}});
    ASSERT_TRUE(pass);
    ASSERT_TRUE(pass->set_pipeline(pipe));
    ASSERT_TRUE(pass->set_bind_group(0, *group));
    ASSERT_TRUE(pass->draw(3));
  }
  submit(*encoder);
  const auto pixels = read_texture(target);
  const Rgba rows[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      expect_near(pixel(pixels, 4, x, y), rows[y], 2, "row " + std::to_string(y));
}

// A compute pass reads a sampled texture by texel and stores into a storage
// texture of the transposed size, swapping red and blue: a swapped axis, a
// lost channel or a store that never reaches the texture all show in the
// bytes a later copy reads back.
TEST_F(GpuRenderTest, ComputeStoresIntoAStorageTexture) {
  constexpr uint32_t w = 8, h = 4;
  std::vector<uint8_t> texels(size_t{w} * h * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7 + 3);
  auto source = make_texture(w, h, TextureFormat::Rgba8Unorm, TextureUsage::TextureBinding | TextureUsage::CopyDst);
  ASSERT_TRUE(queue.write_texture({source}, bytes_of(texels), {0, w * 4, h}, {w, h, 1}));
  auto stored = make_texture(h, w, TextureFormat::Rgba8Unorm, TextureUsage::StorageBinding | TextureUsage::CopySrc);

  BindGroupLayoutDescriptor ld{"Transpose Layout", {}};
  ld.entries.push_back({.binding = 0, .visibility = ShaderStage::Compute,
                        .texture = TextureBindingLayout{TextureSampleType::UnfilterableFloat}});
  ld.entries.push_back({.binding = 1, .visibility = ShaderStage::Compute,
                        .storage_texture = StorageTextureBindingLayout{TextureFormat::Rgba8Unorm}});
  auto layout = device.create_bind_group_layout(ld);
  ASSERT_TRUE(layout) << layout.error().message;
  auto pipeline_layout = device.create_pipeline_layout({"Transpose Pipeline Layout", {*layout}});
  ASSERT_TRUE(pipeline_layout) << pipeline_layout.error().message;
  auto pipeline = device.create_compute_pipeline(
      {"Transpose Pipeline", *pipeline_layout, shader("Transpose Shader", ShaderStageKind::Compute, R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(local_size_x = 4, local_size_y = 4) in;
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D target;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  imageStore(target, p.yx, texelFetch(source, p, 0).bgra);
}
)")});
  ASSERT_TRUE(pipeline) << pipeline.error().message;
  BindGroupDescriptor bd{"Transpose Group", *layout, {}};
  bd.entries.push_back({.binding = 0, .texture_view = view_of(source)});
  bd.entries.push_back({.binding = 1, .texture_view = view_of(stored)});
  auto group = device.create_bind_group(bd);
  ASSERT_TRUE(group) << group.error().message;
  auto encoder = device.create_command_encoder();
  ASSERT_TRUE(encoder);
  {
    auto pass = encoder->begin_compute_pass("Transpose Pass");
    ASSERT_TRUE(pass);
    ASSERT_TRUE(pass->set_pipeline(*pipeline));
    ASSERT_TRUE(pass->set_bind_group(0, *group));
    ASSERT_TRUE(pass->dispatch_workgroups(w / 4, h / 4));
  }
  submit(*encoder);
  const auto got = read_texture(stored);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const Rgba in = pixel(texels, w, x, y);
      expect_near(pixel(got, h, y, x), {in.b, in.g, in.r, in.a}, 0,
                  "texel " + std::to_string(x) + "," + std::to_string(y));
    }
}

}  // namespace
}  // namespace quorble::render::gpu::testing
