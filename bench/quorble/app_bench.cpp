// The editor's frame loop under the app harness (a window under Xvfb on
// lavapipe): one update step while playing, the idle loop's wake-ups, one
// whole frame, the frame-identity step, and the selection-bounds read-back.
// Run with DISPLAY set; each benchmark skips itself without it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "api/session/application.h"
#include "app_harness.h"
#include "command/actions/layer.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"

namespace quorble::app::testing {
namespace {

// A 1920 x 1080, 30 fps composition of 20 animated shape layers (moving,
// turning and changing size), looping.
void build_twenty_layers(GuiApp& app) {
  {
    auto [composition, history] = app.application.composition_and_history_mut();
    (void)history;
    composition.config.width = 1920;
    composition.config.height = 1080;
    composition.config.frame_rate = 30;
    composition.config.duration = 10.0;
    composition.loop_enabled = true;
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
    (void)app.application.execute(std::move(command));
    const auto layer = *created->entity_id;
    const float y = -450.0f + 45.0f * static_cast<float>(i);
    (void)app.application.add_keyframe(layer, "LayerTransform.position_x", 0.0, -800.0f);
    (void)app.application.add_keyframe(layer, "LayerTransform.position_x", 10.0, 800.0f);
    (void)app.application.add_keyframe(layer, "LayerTransform.position_y", 0.0, y);
    (void)app.application.add_keyframe(layer, "LayerTransform.position_y", 10.0, y);
    (void)app.application.add_keyframe(layer, "rotation", 0.0, 0.0f);
    (void)app.application.add_keyframe(layer, "rotation", 10.0, 360.0f);
    // A size that changes every frame: each frame draws (and measures) new
    // layer pictures.
    (void)app.application.add_keyframe(layer, "Content.width", 0.0, 60.0f);
    (void)app.application.add_keyframe(layer, "Content.width", 10.0, 400.0f);
  }
  app.state.preview_resolution_percent = 50;
  app.publish_playback_state();
}

std::unique_ptr<AppHarness> make_harness(benchmark::State& state) {
  if (const char* why = app_harness_unavailable()) {
    state.SkipWithError(why);
    return nullptr;
  }
  // SDL's dummy driver gives the player a device to mix into.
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
  build_twenty_layers(h->app());
  for (int i = 0; i < 3; ++i) h->step();
  return h;
}

// Input, playback, audio and the evaluation systems of one update while
// playing (goal: under 1 ms of CPU).
void BM_UpdateStepWhilePlaying(benchmark::State& state) {
  auto h = make_harness(state);
  if (!h) return;
  auto& app = h->app();
  app.state.request_playback(api::session::intent::SetPlaying{true});
  app.update_frame();
  app.measured_advance = true;
  for (auto _ : state) {
    // One frame's worth of wall time between updates, so a frame is due.
    app.last_tick_at -= std::chrono::milliseconds(34);
    app.update_frame();
  }
  state.counters["audio_player"] = app.audio_player ? 1 : 0;
  state.counters["evaluations"] = benchmark::Counter(static_cast<double>(app.system_updates));
}
BENCHMARK(BM_UpdateStepWhilePlaying)->Unit(benchmark::kMicrosecond);

// Wake-ups of an idle editor over 10 s (goal: only those its deadlines call
// for; with nothing pending that is none before the backup check).
void BM_IdleWakeupsOverTenSeconds(benchmark::State& state) {
  auto h = make_harness(state);
  if (!h) return;
  for (auto _ : state) {
    const auto wakeups = h->loop().stats().wakeups;
    const auto redraws = h->loop().stats().redraws;
    const auto end = Clock::now() + std::chrono::seconds(10);
    // The loop's own sleep decides; the test only stops it at the end by
    // posting a wake-up after 10 s.
    std::thread stopper([proxy = h->loop().proxy(), end] {
      std::this_thread::sleep_until(end);
      (void)proxy.post(user_event::IpcRequestsPending{});
    });
    while (Clock::now() < end) h->loop().pump(h->app(), h->window(), true);
    stopper.join();
    state.counters["wakeups"] = static_cast<double>(h->loop().stats().wakeups - wakeups);
    state.counters["redraws"] = static_cast<double>(h->loop().stats().redraws - redraws);
  }
}
BENCHMARK(BM_IdleWakeupsOverTenSeconds)->Iterations(1)->Unit(benchmark::kSecond);

// One whole frame (update, render with the composition drawn, UI pass) of
// the 20-layer 1080p composition at 50 % preview. CPU time is the main
// thread's; the UI pass's own share is reported (goal: under 4 ms).
void BM_WholeFrame(benchmark::State& state) {
  auto h = make_harness(state);
  if (!h) return;
  auto& app = h->app();
  double ui_ms = 0.0, scene_ms = 0.0;
  double t = 0.0;
  for (auto _ : state) {
    t = t >= 9.0 ? 0.0 : t + 1.0 / 30.0;
    app.state.request_playback(api::session::intent::Seek{t});
    h->pump();
    ui_ms += app.last_ui_pass_times.ui_ms;
    scene_ms += app.last_ui_pass_times.scene_ms;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ui_pass_ms"] = ui_ms / n;
  state.counters["scene_ms"] = scene_ms / n;
  state.counters["composition_renders"] = static_cast<double>(app.composition_renders);
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond);

// The frame-identity step: configuration and frame hash of the frame under
// the playhead, and the cache lookup (goal: under 0.1 ms).
void BM_FrameIdentity(benchmark::State& state) {
  auto h = make_harness(state);
  if (!h) return;
  auto& app = h->app();
  for (auto _ : state) {
    app.validated_frame_hashes.reset();
    benchmark::DoNotOptimize(app.frame_identity());
  }
}
BENCHMARK(BM_FrameIdentity)->Unit(benchmark::kMicrosecond);

// The bounds request and its read-back for 20 layers: each iteration moves
// the playhead, so every layer is measured again in the drawn frame.
void BM_BoundsRequestAndReadback(benchmark::State& state) {
  auto h = make_harness(state);
  if (!h) return;
  auto& app = h->app();
  double bounds_ms = 0.0, request_ms = 0.0;
  double t = 0.0;
  for (auto _ : state) {
    t = t >= 9.0 ? 0.0 : t + 1.0 / 30.0;
    app.state.request_playback(api::session::intent::Seek{t});
    const auto started = Clock::now();
    app.request_visual_bounds();
    request_ms += std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    h->pump();
    bounds_ms += app.last_ui_pass_times.bounds_ms;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["request_ms"] = request_ms / n;
  state.counters["readback_ms"] = bounds_ms / n;
  state.counters["layers"] = static_cast<double>(app.renderer->visual_bounds.requested_layers.size());
}
BENCHMARK(BM_BoundsRequestAndReadback)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorble::app::testing
