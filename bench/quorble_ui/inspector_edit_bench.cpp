// The road of every inspector drag: one edit of one property on N layers,
// prepared (targets checked, values validated, commands built) and run
// through the history, once per frame.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "command/history.h"
#include "core/composition/composition.h"
#include "ui/inspector/property_binding.h"

namespace {

using namespace quorble;

void BM_InspectorEditPrepareAndExecute(benchmark::State& bench) {
  core::Composition composition;
  command::CommandHistory history;
  const auto count = static_cast<std::size_t>(bench.range(0));
  std::vector<std::pair<core::EntityId, std::string>> pairs;
  for (std::size_t i = 0; i < count; ++i) {
    pairs.emplace_back(composition.create_entity("Layer " + std::to_string(i)), "LayerTransform.opacity");
  }
  const ui::inspector::PropertyEditTarget target = ui::inspector::PropertyEditTarget::from_paths(composition, pairs);
  float value = 0.0f;
  for (auto _ : bench) {
    // A drag: every frame a new value, merged into one undo step.
    value += 0.001f;
    if (value > 1.0f) value = 0.0f;
    std::vector<core::PropertyValue> values(count, core::float_value(value));
    auto command = target.prepare_command(composition, "Set Opacity", std::move(values), true);
    if (!command) {
      const auto& kind = command.error().kind;
      bench.SkipWithError(("the edit was refused: " + std::to_string(kind.index())).c_str());
      break;
    }
    auto result = history.execute(std::move(*command), composition);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_InspectorEditPrepareAndExecute)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
