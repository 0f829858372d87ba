// The preview-cache coordination of the editor's frame: the per-frame step
// with nothing due (goal: under 0.1 ms), and background prerender frames
// per second on its own device beside the interactive renderer's, on a
// 1920 x 1080, 30 fps composition of 20 animated shape layers at 50 %
// preview. Run with DISPLAY set (lavapipe); each benchmark skips itself
// without it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "api/session/application.h"
#include "app/background_prerender.h"
#include "app_harness.h"
#include "command/actions/layer.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"

namespace quorble::app::testing {
namespace {

void coordination_bench_scene(api::session::Application& application) {
  {
    auto [composition, history] = application.composition_and_history_mut();
    (void)history;
    composition.config.width = 1920;
    composition.config.height = 1080;
    composition.config.frame_rate = 30;
    composition.config.duration = 10.0;
  }
  for (int i = 0; i < 20; ++i) {
    core::ShapeContent shape;
    shape.width = core::Property<float>(120.0f);
    shape.height = core::Property<float>(120.0f);
    shape.fill_color = core::Property<core::ColorValue>(
        core::ColorValue::make_solid({0.2f + 0.04f * static_cast<float>(i), 0.5f, 0.8f, 1.0f}));
    auto command = std::make_unique<command::CreateLayerCommand>("Layer " + std::to_string(i));
    command->content = core::Content(shape);
    command->duration = 10.0;
    auto* created = command.get();
    (void)application.execute(std::move(command));
    const auto layer = *created->entity_id;
    const float y = -450.0f + 45.0f * static_cast<float>(i);
    (void)application.add_keyframe(layer, "LayerTransform.position_x", 0.0, -800.0f);
    (void)application.add_keyframe(layer, "LayerTransform.position_x", 10.0, 800.0f);
    (void)application.add_keyframe(layer, "LayerTransform.position_y", 0.0, y);
    (void)application.add_keyframe(layer, "LayerTransform.position_y", 10.0, y);
    (void)application.add_keyframe(layer, "rotation", 0.0, 0.0f);
    (void)application.add_keyframe(layer, "rotation", 10.0, 360.0f);
  }
}

std::unique_ptr<AppHarness> coordination_bench_harness(benchmark::State& state) {
  if (const char* why = app_harness_unavailable()) {
    state.SkipWithError(why);
    return nullptr;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AppHarnessOptions options;
  options.width = 1280;
  options.height = 800;
  options.project = std::nullopt;
  auto h = std::make_unique<AppHarness>(options);
  if (!h->error.empty()) {
    state.SkipWithError(h->error.c_str());
    return nullptr;
  }
  coordination_bench_scene(h->app().application);
  h->app().state.preview_resolution_percent = 50;
  h->app().publish_playback_state();
  for (int i = 0; i < 3; ++i) h->step();
  return h;
}

// The cache steps of one frame when no maintenance is due: the composition
// switch check, the cache bar's change check, the interval check and the
// diagnostics visit's end.
void BM_CacheCoordinationStepNothingDue(benchmark::State& state) {
  auto h = coordination_bench_harness(state);
  if (!h) return;
  auto& app = h->app();
  for (auto _ : state) {
    const Instant now = Clock::now();
    app.last_cache_maintenance_at = now;
    app.check_cache_composition_switch(now, false);
    app.run_cache_maintenance(now, true, false);
    app.finish_expired_cache_visit(now);
  }
}
BENCHMARK(BM_CacheCoordinationStepNothingDue)->Unit(benchmark::kMicrosecond);

// Background prerender on the worker's own device: one frame requested,
// rendered and received at a time.
void BM_BackgroundPrerenderFrames(benchmark::State& state) {
  if (const char* why = app_harness_unavailable()) {
    state.SkipWithError(why);
    return;
  }
  auto application = api::session::Application::create();
  coordination_bench_scene(application);
  const auto& composition = application.composition();
  const std::uint64_t version = composition.version_tracker.global_version();
  auto handle = BackgroundPrerenderHandle::spawn({});
  (void)handle->try_submit(prerender_command::Configure{
      std::make_unique<core::Project>(application.session.project.detached_clone()), composition.id, 1920, 1080, 960,
      540, version, 50});
  std::uint32_t frame = 0;
  std::uint64_t job = 0;
  std::uint64_t rendered = 0;
  const auto render_next = [&] {
    frame = (frame + 1) % 300;
    while (handle->try_submit(prerender_command::Render{++job, frame / 30.0, 0, version, frame}) !=
           PrerenderSubmit::Queued) {
      std::this_thread::yield();
    }
    while (true) {
      if (auto result = handle->try_receive()) {
        return std::holds_alternative<prerender_outcome::Rendered>(result->outcome);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  };
  // The first frame builds the worker's renderer and pipelines.
  if (!render_next()) {
    state.SkipWithError("the background renderer could not be configured");
    return;
  }
  for (auto _ : state) {
    if (render_next()) ++rendered;
  }
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(rendered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BackgroundPrerenderFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The interactive renderer on the same scene for comparison: a whole editor
// frame at a new time each iteration, with the background workers stopped
// so that they do not compete.
void BM_InteractiveFramesBesidePrerender(benchmark::State& state) {
  auto h = coordination_bench_harness(state);
  if (!h) return;
  auto& app = h->app();
  app.prerender.reset();
  app.cache_validation.reset();
  double t = 0.0;
  for (auto _ : state) {
    t = t >= 9.0 ? 0.0 : t + 1.0 / 30.0;
    app.state.request_playback(api::session::intent::Seek{t});
    h->pump();
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InteractiveFramesBesidePrerender)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorble::app::testing
