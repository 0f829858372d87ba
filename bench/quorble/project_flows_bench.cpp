// The shell's per-frame intent drain with nothing queued, and opening a
// 200-layer project file with the document replacement timed apart from
// the read. Run with DISPLAY set; each benchmark skips itself without it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "api/project/project_io.h"
#include "api/project/saving.h"
#include "app_harness.h"
#include "command/actions/layer.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"

namespace quorble::app::testing {
namespace {

std::unique_ptr<AppHarness> make_app(benchmark::State& state) {
  if (const char* why = app_harness_unavailable()) {
    state.SkipWithError(why);
    return nullptr;
  }
  AppHarnessOptions options;
  options.project = std::nullopt;
  auto h = std::make_unique<AppHarness>(options);
  if (!h->error.empty()) {
    state.SkipWithError(h->error.c_str());
    return nullptr;
  }
  h->step();
  return h;
}

// Runs every frame (goal: under 10 µs).
void BM_IntentDrainWithNothingQueued(benchmark::State& state) {
  auto h = make_app(state);
  if (!h) return;
  for (auto _ : state) h->app().process_editor_intents(h->window());
}
BENCHMARK(BM_IntentDrainWithNothingQueued)->Unit(benchmark::kMicrosecond);

// A project of 200 shape layers, saved once.
std::filesystem::path two_hundred_layer_file(GuiApp& app) {
  const auto path = std::filesystem::temp_directory_path() / "quorble-bench-200-layers.json";
  for (int i = 0; i < 200; ++i) {
    core::ShapeContent shape;
    shape.width = core::Property<float>(40.0f + static_cast<float>(i));
    auto command = std::make_unique<command::CreateLayerCommand>("Layer " + std::to_string(i));
    command->content = core::Content(shape);
    (void)app.application.execute(std::move(command));
  }
  (void)api::project::save_project(app.application.session.project, path);
  return path;
}

// The whole Open of the file; "read_ms" is the file read alone and
// "replace_ms" the rest (facade, session, persistence, catalog and the
// replacement's resets), per iteration.
void BM_OpenAndReplaceTwoHundredLayers(benchmark::State& state) {
  auto h = make_app(state);
  if (!h) return;
  const auto path = two_hundred_layer_file(h->app());
  double read_ms = 0.0, total_ms = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto read = api::project::read_project(path);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read);
    h->app().execute_project_file_action(editor_state::project_file::Open{path}, h->window());
    const auto t2 = std::chrono::steady_clock::now();
    read_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    total_ms += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["read_ms"] = read_ms / n;
  state.counters["replace_ms"] = (total_ms - read_ms) / n;
  state.counters["layers"] = static_cast<double>(h->app().application.composition().all_entities().size());
}
BENCHMARK(BM_OpenAndReplaceTwoHundredLayers)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorble::app::testing
