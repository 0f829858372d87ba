// Whole frames and the Gaussian blur. The blur of sigma 10 on a 1080p layer
// runs beside FFmpeg's `gblur=sigma=10` on a frame of the same size in the
// same run (FFmpeg's per-frame cost: a run of 30 frames with the filter
// minus the same run without it, divided by 30). A 20-layer composition at
// 1080p renders cold (caches emptied) and warm; the CPU side of a frame
// (snapshot and prepare) is timed on its own. GPU cases submit and wait.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/composition/composition.h"
#include "core/composition/entity_manager.h"
#include "render/effects/blur.h"
#include "render/frame_renderer.h"
#include "render/renderer.h"

extern char** environ;

namespace quorble::render {
namespace {

constexpr std::uint32_t kFrameWidth = 1920;
constexpr std::uint32_t kFrameHeight = 1080;

template <class T, class E>
T frame_must(tl::expected<T, E> r, const char* what) {
  if (!r) {
    if constexpr (std::is_same_v<E, std::string>)
      std::fprintf(stderr, "%s: %s\n", what, r.error().c_str());
    else if constexpr (std::is_same_v<E, RenderFailure>)
      std::fprintf(stderr, "%s: %s\n", what, r.error().to_string().c_str());
    else
      std::fprintf(stderr, "%s: %s\n", what, r.error().message.c_str());
    std::abort();
  }
  return std::move(*r);
}

struct Gpu {
  std::shared_ptr<GpuContext> context = frame_must(GpuContext::create_headless(64, 64), "context");
  std::unique_ptr<Renderer> renderer = frame_must(Renderer::create(context, 1), "renderer");
  void finish(gpu::CommandEncoder& e) {
    (void)context->queue.submit(frame_must(e.finish(), "finish"));
    (void)context->device.poll(gpu::PollMode::Wait);
  }
};

// CPU time of the whole process (every driver thread included), which the
// wall-clock figure of a loaded machine hides.
double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Reports the process CPU milliseconds per iteration since `start`.
void report_process_cpu(benchmark::State& state, double start) {
  if (state.iterations() > 0)
    state.counters["process_cpu_ms"] =
        (process_cpu_seconds() - start) * 1e3 / double(state.iterations());
}

Gpu& gpu_state() {
  static Gpu g;
  return g;
}

void BM_GaussianBlurSigma10_1080p(benchmark::State& state) {
  auto& g = gpu_state();
  auto input = frame_must(g.context->device.create_texture(
                        {.label = "Bench Blur Input",
                         .size = {kFrameWidth, kFrameHeight, 1},
                         .format = gpu::TextureFormat::Rgba8Unorm,
                         // A layer texture's usages (the upload adds copy destination).
                         .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopySrc |
                                  gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopyDst}),
                    "texture");
  std::vector<std::uint8_t> px(std::size_t{kFrameWidth} * kFrameHeight * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t((i * 2654435761u) >> 24);
  (void)g.context->queue.write_texture({input, 0, {}}, std::as_bytes(std::span(px)),
                                       {0, kFrameWidth * 4, kFrameHeight}, {kFrameWidth, kFrameHeight, 1});
  const auto view = frame_must(input.create_view(), "view");
  BlurHandler handler;
  handler.init(g.context->device, gpu::TextureFormat::Rgba8Unorm, 1);
  core::BlurEffect blur;
  // The blur's sigma is half its radius.
  blur.radius.set_base(20.0f);
  const core::Effect effect(blur);
  const double cpu_start = process_cpu_seconds();
  for (auto _ : state) {
    auto e = frame_must(g.context->device.create_command_encoder("Bench"), "encoder");
    EffectContext ctx;
    ctx.device = &g.context->device;
    ctx.queue = &g.context->queue;
    ctx.encoder = &e;
    ctx.pool = &g.renderer->pool;
    ctx.input = view;
    ctx.sampler = g.renderer->resources.pipelines.effect_sampler;
    ctx.logical_width = ctx.output_width = kFrameWidth;
    ctx.logical_height = ctx.output_height = kFrameHeight;
    auto out = handler.apply(ctx, effect);
    g.finish(e);
    if (out) g.renderer->pool.return_texture(std::move(*out));
    g.renderer->pool.advance_frame();
  }
  report_process_cpu(state, cpu_start);
}
BENCHMARK(BM_GaussianBlurSigma10_1080p)->Unit(benchmark::kMillisecond);

double run_ffmpeg_seconds(const std::vector<std::string>& args) {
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

void BM_FfmpegGblurSigma10_1080p(benchmark::State& state) {
  constexpr int kFrames = 30;
  const auto args = [](bool filtered) {
    return std::vector<std::string>{
        "ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
        "testsrc2=s=1920x1080:r=30", "-frames:v", std::to_string(kFrames), "-vf",
        filtered ? "format=rgba,gblur=sigma=10" : "format=rgba", "-f", "null", "-"};
  };
  for (auto _ : state) {
    const double base = run_ffmpeg_seconds(args(false));
    const double with = run_ffmpeg_seconds(args(true));
    if (base < 0 || with < 0) {
      state.SkipWithError("ffmpeg is not available");
      break;
    }
    state.SetIterationTime(std::max(with - base, 0.0) / kFrames);
  }
}
BENCHMARK(BM_FfmpegGblurSigma10_1080p)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// 20 layers: rectangles and ellipses across the frame, every fifth blurred.
struct FrameScene {
  std::map<std::uint32_t, core::Composition> project;
  CompositionLookup lookup = [this](std::uint32_t id) -> core::Composition* {
    const auto it = project.find(id);
    return it == project.end() ? nullptr : &it->second;
  };
  FrameRequest request;

  FrameScene() {
    core::Composition& c = project[1];
    c.id = 1;
    c.config.width = kFrameWidth;
    c.config.height = kFrameHeight;
    c.config.msaa_enabled = false;
    c.config.motion_blur_enabled = false;
    for (int i = 0; i < 20; ++i) {
      core::ShapeContent s;
      s.shape_type = core::Property<core::ShapeType>(
          i % 2 ? core::ShapeType{core::ShapeType::Circle{}} : core::ShapeType{core::ShapeType::Rect{}});
      s.width = core::Property<float>(200.0f + 10.0f * float(i));
      s.height = core::Property<float>(150.0f);
      s.separate_size = core::Property<bool>(true);
      s.fill_color = core::Property<core::ColorValue>(
          core::ColorValue::make_solid({0.05f * float(i), 0.5f, 1.0f - 0.04f * float(i), 1.0f}));
      s.stroke_width = core::Property<float>(4.0f);
      const auto id = c.create_entity("Layer " + std::to_string(i));
      c.set_content(id, core::Content(s));
      core::Transform t;
      t.position_x = float(i % 5) * 380.0f - 760.0f;
      t.position_y = float(i / 5) * 250.0f - 375.0f;
      c.set_transform(id, t);
      if (i % 5 == 0) {
        core::BlurEffect blur;
        blur.radius.set_base(8.0f);
        c.add_effect(id, core::Effect(blur));
      }
    }
    request.composition_id = 1;
    request.logical_width = request.render_width = kFrameWidth;
    request.logical_height = request.render_height = kFrameHeight;
  }
};

void frame_bench(benchmark::State& state, bool cold) {
  auto& g = gpu_state();
  FrameScene scene;
  FrameRenderer frames(*g.renderer);
  const double cpu_start = process_cpu_seconds();
  for (auto _ : state) {
    if (cold) g.renderer->clear_runtime_caches_preserve_preview_disk();
    auto snapshot = frame_must(EvaluationSnapshotBuilder::build(scene.lookup, scene.request), "snapshot");
    auto prepared = frames.prepare(scene.lookup, scene.request, snapshot);
    auto e = frame_must(g.context->device.create_command_encoder("Bench Frame"), "encoder");
    auto outcome = frames.execute(scene.lookup, scene.request, snapshot, *prepared, e);
    if (!outcome) state.SkipWithError(outcome.error().to_string().c_str());
    g.finish(e);
  }
  report_process_cpu(state, cpu_start);
}

void BM_Frame20Layers1080p_Cold(benchmark::State& state) { frame_bench(state, true); }
void BM_Frame20Layers1080p_Warm(benchmark::State& state) { frame_bench(state, false); }
BENCHMARK(BM_Frame20Layers1080p_Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame20Layers1080p_Warm)->Unit(benchmark::kMillisecond);

// The CPU side of a warm frame: snapshot and prepare (goal: under 2 ms).
void BM_Frame20Layers_SnapshotAndPrepare(benchmark::State& state) {
  auto& g = gpu_state();
  FrameScene scene;
  FrameRenderer frames(*g.renderer);
  for (auto _ : state) {
    auto snapshot = frame_must(EvaluationSnapshotBuilder::build(scene.lookup, scene.request), "snapshot");
    auto prepared = frames.prepare(scene.lookup, scene.request, snapshot);
    benchmark::DoNotOptimize(prepared);
  }
}
BENCHMARK(BM_Frame20Layers_SnapshotAndPrepare)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorble::render
