// The compositor's hot paths against the GPU layer's plain full-screen pass
// in the same run: 20 layers composited at 1080p (batched normal layers and
// blend-mode layers), the transform effect pass, and what the shader library
// costs at start-up (compiling it, and building a second renderer once it is
// compiled). Each GPU case submits and waits, so the figures include
// lavapipe's rasterisation, and reports its time as a multiple of the plain
// pass measured in the same run ("x_plain_pass").
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

extern char** environ;

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/color.h"
#include "core/components/effect/impls/transform.h"
#include "core/composition/composition.h"
#include "render/effects/basic_color.h"
#include "render/effects/transform.h"
#include "render/renderer.h"
#include "render/shaders/shader_library.h"

namespace quorble::render {
namespace {

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::uint32_t kLayers = 20;

template <class T, class E>
T must(tl::expected<T, E> r, const char* what) {
  if (!r) {
    if constexpr (std::is_same_v<E, std::string>)
      std::fprintf(stderr, "%s: %s\n", what, r.error().c_str());
    else
      std::fprintf(stderr, "%s: %s\n", what, r.error().message.c_str());
    std::abort();
  }
  return std::move(*r);
}

struct Scene {
  std::shared_ptr<GpuContext> context;
  std::unique_ptr<Renderer> renderer;
  core::Composition composition;
  std::vector<core::EntityId> layers;
  std::vector<gpu::Texture> textures;
  std::vector<gpu::TextureView> views;

  Scene() {
    context = must(GpuContext::create_headless(kWidth, kHeight), "context");
    renderer = must(Renderer::create(context, 1), "renderer");
    (void)renderer->set_composition_size(kWidth, kHeight);
    for (std::uint32_t i = 0; i < kLayers; ++i) {
      layers.push_back(composition.create_entity("Layer " + std::to_string(i)));
      auto t = must(context->device.create_texture(
                        {.label = "Bench Layer",
                         .size = {kWidth, kHeight, 1},
                         .format = gpu::TextureFormat::Rgba8Unorm,
                         .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst |
                                  gpu::TextureUsage::RenderAttachment}),
                    "texture");
      std::vector<std::uint8_t> px(std::size_t{kWidth} * kHeight * 4, std::uint8_t(40 + i * 8));
      (void)context->queue.write_texture({t, 0, {}}, std::as_bytes(std::span(px)), {0, kWidth * 4, kHeight},
                                         {kWidth, kHeight, 1});
      views.push_back(must(t.create_view(), "view"));
      textures.push_back(std::move(t));
    }
  }

  void finish(gpu::CommandEncoder& e) {
    (void)context->queue.submit(must(e.finish(), "finish"));
    (void)context->device.poll(gpu::PollMode::Wait);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

const Bounds kFrame{-960, -540, 960, 540};

// The GPU layer's plain full-screen pass: one texture copied over the 1080p
// target by the passthrough pipeline, submitted and waited for.
void plain_pass(Scene& s) {
  static const gpu::BindGroup group = must(
      s.context->device.create_bind_group(
          {"Bench Passthrough", s.renderer->resources.pipelines.common_bind_group_layout,
           {{.binding = 0, .texture_view = s.views[0]},
            {.binding = 1, .sampler = s.renderer->resources.pipelines.effect_sampler},
            {.binding = 2, .buffer = gpu::BufferBinding{s.renderer->resources.buffers.composite_uniform_buffer, 0, 16}}}}),
      "group");
  auto e = must(s.context->device.create_command_encoder("Bench"), "encoder");
  {
    gpu::RenderPassColorAttachment a{s.renderer->resources.composition->view};
    auto pass = must(e.begin_render_pass({"Plain Pass", {a}}), "pass");
    (void)pass.set_pipeline(s.renderer->resources.pipelines.passthrough_pipeline);
    (void)pass.set_bind_group(0, group);
    (void)pass.set_vertex_buffer(0, s.renderer->resources.buffers.fullscreen_quad_buffer);
    (void)pass.draw(6, 1);
    pass.end();
  }
  s.finish(e);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Median wall time of the plain pass, measured again beside every case (a
// few warm-up passes first) so that both figures see the machine's load of
// the moment.
double plain_pass_seconds() {
  auto& s = scene();
  for (int i = 0; i < 3; ++i) plain_pass(s);
  std::vector<double> times;
  for (int i = 0; i < 21; ++i) {
    const auto start = std::chrono::steady_clock::now();
    plain_pass(s);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return median(std::move(times));
}

// Times the loop body and reports its median as a multiple of the plain
// pass's (medians: other work on the machine only ever adds time).
template <class Body>
void run_against_plain_pass(benchmark::State& state, Body body) {
  const double plain = plain_pass_seconds();
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  if (!times.empty() && plain > 0) state.counters["x_plain_pass"] = median(std::move(times)) / plain;
}

void BM_PlainFullscreenPass(benchmark::State& state) {
  auto& s = scene();
  run_against_plain_pass(state, [&] { plain_pass(s); });
}
BENCHMARK(BM_PlainFullscreenPass)->Unit(benchmark::kMillisecond);

std::vector<NormalBatchEntry> normal_entries(Scene& s) {
  std::vector<NormalBatchEntry> entries;
  for (std::uint32_t i = 0; i < kLayers; ++i)
    entries.push_back({s.layers[i], i, s.views[i], 0, core::Mat4::identity(), kFrame, 0.5f});
  return entries;
}

void composite_normal_layers(Scene& s, std::span<const NormalBatchEntry> entries) {
  (void)s.renderer->begin_frame(kLayers, kWidth, kHeight, 0.0);
  auto e = must(s.context->device.create_command_encoder("Bench"), "encoder");
  s.renderer->composite_normal_layers_batched(s.composition, e, entries);
  s.finish(e);
}

void BM_Composite20NormalLayers1080p(benchmark::State& state) {
  auto& s = scene();
  const auto entries = normal_entries(s);
  run_against_plain_pass(state, [&] { composite_normal_layers(s, entries); });
}
BENCHMARK(BM_Composite20NormalLayers1080p)->Unit(benchmark::kMillisecond);

// Screen-mode layers, full-frame or a quarter of the frame each; besides
// the plain-pass ratio, "x_normal_layers" is the time over the 20 batched
// normal full-frame layers measured in the same run (goal: at most 2).
void BM_Composite20BlendLayers1080p(benchmark::State& state) {
  auto& s = scene();
  const bool quarter = state.range(0) != 0;
  const Bounds bounds = quarter ? Bounds{-480, -270, 480, 270} : kFrame;
  const auto entries = normal_entries(s);
  std::vector<double> normal;
  for (int i = 0; i < 7; ++i) {
    const auto start = std::chrono::steady_clock::now();
    composite_normal_layers(s, entries);
    normal.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::vector<double> times;
  run_against_plain_pass(state, [&] {
    const auto start = std::chrono::steady_clock::now();
    (void)s.renderer->begin_frame(kLayers, kWidth, kHeight, 0.0);
    auto e = must(s.context->device.create_command_encoder("Bench"), "encoder");
    for (std::uint32_t i = 0; i < kLayers; ++i)
      s.renderer->composite_layer_with_blend(s.composition, e, s.layers[i], i, s.views[i],
                                             core::Mat4::identity(), 3 /* Screen */, 0.5f, bounds);
    s.finish(e);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  });
  const double n = median(std::move(normal));
  if (!times.empty() && n > 0) state.counters["x_normal_layers"] = median(std::move(times)) / n;
}
BENCHMARK(BM_Composite20BlendLayers1080p)->Arg(0)->Arg(1)->ArgName("quarter")->Unit(benchmark::kMillisecond);

void BM_TransformPass1080p(benchmark::State& state) {
  auto& s = scene();
  TransformHandler handler;
  if (!handler.init(s.context->device, gpu::TextureFormat::Rgba8Unorm)) std::abort();
  core::TransformEffect t;
  t.position = core::Vec3Property(core::Vec3{40, 10, 0});
  t.rotation = core::Vec3Property(core::Vec3{0, 0, 15});
  const core::Effect effect(std::move(t));
  run_against_plain_pass(state, [&] {
    s.renderer->pool.advance_frame();
    auto e = must(s.context->device.create_command_encoder("Bench"), "encoder");
    EffectContext ctx{&s.context->device, &s.context->queue, &e, &s.renderer->pool, s.views[0],
                      s.renderer->resources.pipelines.effect_sampler, kWidth, kHeight, kWidth, kHeight};
    auto out = handler.apply(ctx, effect);
    s.finish(e);
    if (out) s.renderer->pool.return_texture(std::move(*out));
  });
}
BENCHMARK(BM_TransformPass1080p)->Unit(benchmark::kMillisecond);

// The nine colour adjustments, each one pass over a 1080p layer.
struct ColorCase {
  const char* name;
  std::unique_ptr<EffectRenderHandler> (*make)();
  core::Effect (*effect)();
};

template <class H>
std::unique_ptr<EffectRenderHandler> make_color_handler() {
  return std::make_unique<H>();
}

const ColorCase kColorCases[] = {
    {"HueSaturation", &make_color_handler<HueSaturationHandler>,
     [] {
       core::HueSaturationEffect e;
       e.hue.set_base(120.0f);
       e.saturation.set_base(0.6f);
       return core::Effect(e);
     }},
    {"BrightnessContrast", &make_color_handler<BrightnessContrastHandler>,
     [] {
       core::BrightnessContrastEffect e;
       e.brightness.set_base(0.1f);
       e.contrast.set_base(1.5f);
       return core::Effect(e);
     }},
    {"Sepia", &make_color_handler<SepiaHandler>, [] { return core::Effect(core::SepiaEffect{}); }},
    {"Invert", &make_color_handler<InvertHandler>, [] { return core::Effect(core::InvertEffect{}); }},
    {"Exposure", &make_color_handler<ExposureHandler>,
     [] {
       core::ExposureEffect e;
       e.exposure.set_base(1.0f);
       return core::Effect(e);
     }},
    {"Solarize", &make_color_handler<SolarizeHandler>, [] { return core::Effect(core::SolarizeEffect{}); }},
    {"Grayscale", &make_color_handler<GrayscaleHandler>, [] { return core::Effect(core::GrayscaleEffect{}); }},
    {"Posterize", &make_color_handler<PosterizeHandler>, [] { return core::Effect(core::PosterizeEffect{}); }},
    {"Threshold", &make_color_handler<ThresholdHandler>, [] { return core::Effect(core::ThresholdEffect{}); }},
};

// One application of `handler` over layer 0, submitted and waited for.
void color_pass(Scene& s, const EffectRenderHandler& handler, const core::Effect& effect) {
  s.renderer->pool.advance_frame();
  auto e = must(s.context->device.create_command_encoder("Bench"), "encoder");
  EffectContext ctx{&s.context->device, &s.context->queue, &e, &s.renderer->pool, s.views[0],
                    s.renderer->resources.pipelines.effect_sampler, kWidth, kHeight, kWidth, kHeight};
  auto out = handler.apply(ctx, effect);
  s.finish(e);
  if (!out) std::abort();
  s.renderer->pool.return_texture(std::move(*out));
}

// Goal: at most 1.5 times the plain pass.
void BM_ColorEffect1080p(benchmark::State& state) {
  auto& s = scene();
  const ColorCase& c = kColorCases[state.range(0)];
  state.SetLabel(c.name);
  auto handler = c.make();
  handler->init(s.context->device, gpu::TextureFormat::Rgba8Unorm, 1);
  const core::Effect effect = c.effect();
  run_against_plain_pass(state, [&] { color_pass(s, *handler, effect); });
}
BENCHMARK(BM_ColorEffect1080p)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

double color_ffmpeg_seconds(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return -1.0;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// FFmpeg's nearest filter on a 1080p frame beside our handler in the same
// run: FFmpeg's per-frame cost is a run of 30 frames with the filter minus
// the same run without it (in the filter's own pixel format), divided by 30.
// The reported time is FFmpeg's; "handler_ms" is our pass's median and
// "x_ffmpeg" the ratio (goal: at most 1).
struct FfmpegColorCase {
  const char* filter;
  std::size_t handler;  // index into kColorCases
  const char* format;
  const char* options;
};

const FfmpegColorCase kFfmpegColorCases[] = {
    {"huesaturation", 0, "rgba", "huesaturation=hue=120:saturation=-0.4"},
    {"eq", 1, "yuv420p", "eq=brightness=0.1:contrast=1.5"},
    {"negate", 3, "rgba", "negate"},
    {"exposure", 4, "gbrapf32", "exposure=exposure=1"},
    {"monochrome", 6, "yuv420p", "monochrome"},
    {"colorchannelmixer", 2, "rgba",
     "colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131:0"},
};

void BM_FfmpegColorFilter1080p(benchmark::State& state) {
  constexpr int kFrames = 30;
  const FfmpegColorCase& f = kFfmpegColorCases[state.range(0)];
  state.SetLabel(f.filter);
  const auto args = [&](bool filtered) {
    const std::string chain = std::string("format=") + f.format + (filtered ? std::string(",") + f.options : "");
    return std::vector<std::string>{"ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                                    "testsrc2=s=1920x1080:r=30", "-frames:v", std::to_string(kFrames),
                                    "-vf", chain, "-f", "null", "-"};
  };
  std::vector<double> ffmpeg;
  for (auto _ : state) {
    const double base = color_ffmpeg_seconds(args(false));
    const double with = color_ffmpeg_seconds(args(true));
    if (base < 0 || with < 0) {
      state.SkipWithError("ffmpeg is not available");
      return;
    }
    ffmpeg.push_back(std::max(with - base, 0.0) / kFrames);
    state.SetIterationTime(ffmpeg.back());
  }
  auto& s = scene();
  const ColorCase& c = kColorCases[f.handler];
  auto handler = c.make();
  handler->init(s.context->device, gpu::TextureFormat::Rgba8Unorm, 1);
  const core::Effect effect = c.effect();
  for (int i = 0; i < 3; ++i) color_pass(s, *handler, effect);
  std::vector<double> ours;
  for (int i = 0; i < 11; ++i) {
    const auto start = std::chrono::steady_clock::now();
    color_pass(s, *handler, effect);
    ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double handler_s = median(std::move(ours));
  const double ffmpeg_s = median(std::move(ffmpeg));
  state.counters["handler_ms"] = handler_s * 1e3;
  if (ffmpeg_s > 0) state.counters["x_ffmpeg"] = handler_s / ffmpeg_s;
}
BENCHMARK(BM_FfmpegColorFilter1080p)
    ->DenseRange(0, 5)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Compiling every entry point of the library, as a process does once at
// start-up. A per-iteration comment defeats the process-wide compile cache.
void BM_ShaderLibraryCompile(benchmark::State& state) {
  auto& s = scene();
  static int round = 0;
  run_against_plain_pass(state, [&] {
    ++round;
    for (const auto& entry : shaders::entry_points()) {
      std::string text = shaders::stage_text(entry.source, entry.name);
      text += "// round " + std::to_string(round) + "\n";
      auto m = s.context->device.create_shader_module({"Bench Shader", entry.stage, text});
      if (!m) std::abort();
    }
  });
}
BENCHMARK(BM_ShaderLibraryCompile)->Unit(benchmark::kMillisecond);

// A second renderer in the same process (export, background preview): the
// library is already compiled, so only pipelines and buffers are built.
void BM_RendererCreateWarm(benchmark::State& state) {
  auto& s = scene();
  run_against_plain_pass(state, [&] { benchmark::DoNotOptimize(must(Renderer::create(s.context, 1), "renderer")); });
}
BENCHMARK(BM_RendererCreateWarm)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorble::render
