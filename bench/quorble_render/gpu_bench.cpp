// Baselines of the GPU layer that later effect benchmarks are compared with:
// one full-screen 1080p pass read back to the host, and the creation of the
// bind groups an effect-heavy frame makes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "render/gpu/gpu.h"

namespace quorble::render::gpu {
namespace {

constexpr uint32_t kGpuWidth = 1920;
constexpr uint32_t kGpuHeight = 1080;

constexpr std::string_view kVs = R"(#version 450
layout(location = 0) out vec2 v_uv;
void main() {
  float x = float((gl_VertexIndex & 1) * 4 - 1);
  float y = float((gl_VertexIndex & 2) * 2 - 1);
  v_uv = vec2(x * 0.5 + 0.5, -y * 0.5 + 0.5);
  gl_Position = vec4(x, y, 0.0, 1.0);
}
)";

constexpr std::string_view kFs = R"(#version 450
layout(set = 0, binding = 0) uniform texture2D t_color;
layout(set = 0, binding = 1) uniform sampler s_color;
layout(set = 0, binding = 2) uniform Params { vec4 tint; } params;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 color;
void main() { color = texture(sampler2D(t_color, s_color), v_uv) * params.tint; }
)";

template <class T>
T gpu_must(Result<T> r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().message.c_str());
    std::abort();
  }
  return std::move(*r);
}

void gpu_must(Result<void> r, const char* what) {
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", what, r.error().message.c_str());
    std::abort();
  }
}

struct Setup {
  Instance instance;
  Device device;
  Queue queue;
  BindGroupLayout layout;
  RenderPipeline pipeline;
  BindGroup group;
  Texture target;
  TextureView target_view;
  Buffer readback;
  Buffer uniforms;
  Sampler sampler;
  TextureView source_view;

  Setup() {
    instance = gpu_must(Instance::create(), "instance");
    auto adapter = gpu_must(instance.request_adapter({.power_preference = PowerPreference::HighPerformance}), "adapter");
    device = gpu_must(adapter.request_device({"Bench Device"}), "device");
    queue = device.queue();

    BindGroupLayoutDescriptor ld{"Bench Layout", {}};
    ld.entries.push_back({.binding = 0, .visibility = ShaderStage::Fragment, .texture = TextureBindingLayout{}});
    ld.entries.push_back({.binding = 1, .visibility = ShaderStage::Fragment, .sampler = SamplerBindingLayout{}});
    ld.entries.push_back({.binding = 2, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}});
    layout = gpu_must(device.create_bind_group_layout(ld), "layout");
    auto pl = gpu_must(device.create_pipeline_layout({"Bench Pipeline Layout", {layout}}), "pipeline layout");
    RenderPipelineDescriptor pd;
    pd.label = "Bench Pipeline";
    pd.layout = pl;
    pd.vertex.module = gpu_must(device.create_shader_module({"Bench VS", ShaderStageKind::Vertex, kVs}), "vs");
    pd.fragment = FragmentState{gpu_must(device.create_shader_module({"Bench FS", ShaderStageKind::Fragment, kFs}), "fs"),
                                {ColorTargetState{TextureFormat::Rgba8Unorm, BlendState::premultiplied_alpha_blending()}}};
    pipeline = gpu_must(device.create_render_pipeline(pd), "pipeline");

    auto source = gpu_must(device.create_texture({.label = "Bench Source",
                                              .size = {kGpuWidth, kGpuHeight, 1},
                                              .usage = TextureUsage::TextureBinding | TextureUsage::CopyDst}),
                       "source");
    std::vector<uint8_t> texels(size_t{kGpuWidth} * kGpuHeight * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 31);
    gpu_must(queue.write_texture({source}, {reinterpret_cast<const std::byte*>(texels.data()), texels.size()},
                             {0, kGpuWidth * 4, kGpuHeight}, {kGpuWidth, kGpuHeight, 1}),
         "source write");
    source_view = gpu_must(source.create_view(), "source view");
    sampler = gpu_must(device.create_sampler({.label = "Bench Sampler", .mag_filter = FilterMode::Linear,
                                          .min_filter = FilterMode::Linear}),
                   "sampler");
    const float tint[4] = {1.0f, 0.9f, 0.8f, 1.0f};
    uniforms = gpu_must(device.create_buffer_init({"Bench Uniforms", {reinterpret_cast<const std::byte*>(tint), sizeof tint},
                                               BufferUsage::Uniform}),
                    "uniforms");
    group = make_group();
    target = gpu_must(device.create_texture({.label = "Bench Target",
                                         .size = {kGpuWidth, kGpuHeight, 1},
                                         .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc}),
                  "target");
    target_view = gpu_must(target.create_view(), "target view");
    readback = gpu_must(device.create_buffer({"Bench Readback", uint64_t{kGpuWidth} * 4 * kGpuHeight,
                                          BufferUsage::MapRead | BufferUsage::CopyDst}),
                    "readback");
  }

  BindGroup make_group() {
    BindGroupDescriptor bd{"Bench Group", layout, {}};
    bd.entries.push_back({.binding = 0, .texture_view = source_view});
    bd.entries.push_back({.binding = 1, .sampler = sampler});
    bd.entries.push_back({.binding = 2, .buffer = BufferBinding{uniforms}});
    return gpu_must(device.create_bind_group(bd), "bind group");
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// One 1080p pass sampling a 1080p texture, copied out and mapped: the cost of
// a rendered frame that export reads back.
void BM_FullscreenPass1080pWithReadback(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    auto encoder = gpu_must(s.device.create_command_encoder("Bench Encoder"), "encoder");
    {
      RenderPassColorAttachment a{s.target_view};
      a.clear_value = {0, 0, 0, 0};
      auto pass = gpu_must(encoder.begin_render_pass({"Bench Pass", {a}}), "pass");
      gpu_must(pass.set_pipeline(s.pipeline), "set pipeline");
      gpu_must(pass.set_bind_group(0, s.group), "set group");
      gpu_must(pass.draw(3), "draw");
    }
    gpu_must(encoder.copy_texture_to_buffer({s.target}, {s.readback, {0, kGpuWidth * 4, kGpuHeight}}, {kGpuWidth, kGpuHeight, 1}),
         "copy");
    gpu_must(s.queue.submit(gpu_must(encoder.finish(), "finish")), "submit");
    bool mapped = false;
    gpu_must(s.readback.map_async(MapMode::Read, 0, 0, [&](Result<void> r) { mapped = bool(r); }), "map");
    gpu_must(s.device.poll(PollMode::Wait), "poll");
    auto range = gpu_must(s.readback.mapped_range(), "range");
    benchmark::DoNotOptimize(range.data()[range.size() / 2]);
    s.readback.unmap();
    if (!mapped) state.SkipWithError("mapping failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullscreenPass1080pWithReadback)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bind groups created and dropped per frame by effect-heavy compositions.
void BM_BindGroupsPerFrame(benchmark::State& state) {
  auto& s = setup();
  const auto count = static_cast<size_t>(state.range(0));
  std::vector<BindGroup> groups;
  groups.reserve(count);
  for (auto _ : state) {
    for (size_t i = 0; i < count; ++i) groups.push_back(s.make_group());
    groups.clear();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BindGroupsPerFrame)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorble::render::gpu
