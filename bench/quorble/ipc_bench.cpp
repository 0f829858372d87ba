// The automation socket through the running editor (app harness, a window
// under Xvfb on lavapipe): an "inspect_project" round trip of a 200-layer
// project, with the serialisation of its answer measured apart, and a
// "run_lua" of 1,000 property edits, per edit. Run with DISPLAY set; each
// benchmark skips itself without it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "api/project/project_conversion.h"
#include "app_harness.h"
#include "command/actions/layer.h"
#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "ipc_client.h"

namespace quorble::app::testing {
namespace {

std::unique_ptr<AppHarness> make_ipc_harness(benchmark::State& state, int layers) {
  if (const char* why = app_harness_unavailable()) {
    state.SkipWithError(why);
    return nullptr;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AppHarnessOptions options;
  options.project = std::nullopt;
  auto h = std::make_unique<AppHarness>(options);
  if (!h->error.empty()) {
    state.SkipWithError(h->error.c_str());
    return nullptr;
  }
  for (int i = 0; i < layers; ++i) {
    core::ShapeContent shape;
    shape.width = core::Property<float>(40.0f);
    shape.height = core::Property<float>(40.0f);
    auto command = std::make_unique<command::CreateLayerCommand>("Layer " + std::to_string(i));
    command->content = core::Content(shape);
    (void)h->app().application.execute(std::move(command));
  }
  for (int i = 0; i < 3; ++i) h->step();
  return h;
}

// Sends the line from a client thread and pumps the editor's loop until the
// answer is back; the frames it took.
int ipc_bench_round_trip(AppHarness& h, const std::string& line, std::string& answer) {
  const auto path = h.ipc_socket();
  auto reply = std::async(std::launch::async, [path, line] { return ipc_exchange(path, line); });
  int frames = 0;
  while (reply.wait_for(std::chrono::microseconds(50)) != std::future_status::ready) {
    h.pump();
    ++frames;
    if (frames > 100000) break;
  }
  auto text = reply.get();
  answer = text ? *text : std::string();
  return frames;
}

void BM_IpcInspectProjectRoundTrip200Layers(benchmark::State& state) {
  auto h = make_ipc_harness(state, 200);
  if (!h) return;
  const std::string line = "{\"method\":\"inspect_project\"}\n";
  std::string answer;
  double frames = 0.0;
  for (auto _ : state) {
    frames += ipc_bench_round_trip(*h, line, answer);
    if (answer.rfind("{\"active_composition_id\"", 0) != 0) state.SkipWithError("no inspect_project answer");
  }
  state.counters["frames_per_answer"] = frames / static_cast<double>(state.iterations());
  state.counters["answer_bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(BM_IpcInspectProjectRoundTrip200Layers)->Unit(benchmark::kMillisecond);

// The answer's serialisation alone: the project document, read back as a
// value, and the compact response line.
void BM_IpcInspectProjectSerialisation200Layers(benchmark::State& state) {
  auto h = make_ipc_harness(state, 200);
  if (!h) return;
  for (auto _ : state) {
    auto text = api::project::serialize_project(h->app().application.session.project);
    auto value = core::parse_json(*text);
    nlohmann::json answer = nlohmann::json::object();
    answer["project"] = std::move(*value);
    benchmark::DoNotOptimize(core::json_to_text(answer));
  }
}
BENCHMARK(BM_IpcInspectProjectSerialisation200Layers)->Unit(benchmark::kMillisecond);

void BM_IpcRunLuaThousandEdits(benchmark::State& state) {
  auto h = make_ipc_harness(state, 10);
  if (!h) return;
  nlohmann::json request = {
      {"method", "run_lua"},
      {"params",
       {{"source",
         "local layers = pk.app:active_composition():layers()\n"
         "for i = 1, 1000 do layers[(i % #layers) + 1]:set('transform.opacity', (i % 100) / 100) end\n"},
        {"max_instructions", 10000000}}}};
  const std::string line = request.dump() + "\n";
  std::string answer;
  for (auto _ : state) {
    ipc_bench_round_trip(*h, line, answer);
    if (answer.find("\"script_succeeded\":true") == std::string::npos) state.SkipWithError(answer.c_str());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_IpcRunLuaThousandEdits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorble::app::testing
