// The cache validation worker's frame hashes on a 20-layer composition:
// the 15-second look-ahead at 30 fps (450 frames) scanned by the worker
// and received in batches (goal: under 1 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "app/cache_validation.h"
#include "command/actions/layer.h"
#include "command/history.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"

namespace quorble::app {
namespace {

std::shared_ptr<const core::Project> twenty_layers(std::uint32_t& id) {
  auto project = std::make_shared<core::Project>();
  core::CompositionConfig config;
  config.frame_rate = 30;
  config.duration = 20.0;
  id = project->create_composition("Main", config);
  auto& composition = project->require_composition_mut(id)->get();
  command::CommandHistory history;
  for (int i = 0; i < 20; ++i) {
    core::ShapeContent shape;
    shape.width = core::Property<float>(60.0f + static_cast<float>(i));
    auto command = std::make_unique<command::CreateLayerCommand>("Layer " + std::to_string(i));
    command->content = core::Content(shape);
    command->duration = 20.0;
    (void)history.execute(std::move(command), composition);
  }
  return project;
}

void BM_ValidationLookAheadOf450Frames(benchmark::State& state) {
  std::uint32_t id = 0;
  const auto project = twenty_layers(id);
  auto handle = CacheValidationHandle::spawn({});
  handle->send(validation_command::Update{project, 30.0, 1, id});
  std::uint64_t frames = 0;
  for (auto _ : state) {
    handle->send(validation_command::Scan{handle->generation(), 0, 450});
    bool complete = false;
    while (!complete) {
      if (auto batch = handle->try_receive()) {
        frames += batch->frames.size();
        complete = batch->complete;
      } else {
        std::this_thread::yield();
      }
    }
  }
  state.counters["frame_hashes_per_s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ValidationLookAheadOf450Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quorble::app
