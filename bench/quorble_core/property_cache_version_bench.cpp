// Cost of the version part of a by-name result cache key: answered from the
// memo while the layer is unchanged, and recomputed (candidate names and a
// stamp lookup per name) after any property of the layer changed.

#include <benchmark/benchmark.h>

#include <string>

#include "core/composition/version_tracker.h"
#include "core/composition/evaluator.h"
#include "core/systems/property/property_cache_version.h"
#include "core/systems/property/property_name_aliases.h"

namespace {

using namespace quorble::core;

constexpr EntityId kLayer(1, 1);
const char* const kNames[] = {"opacity", "Blur[0].radius", "Transform(effect).position_x"};

void BM_PropertyCacheVersionMemoHit(benchmark::State& state) {
  const std::string name = kNames[state.range(0)];
  const PropertyId id = PropertyId::from_str(name);
  VersionTracker tracker;
  Evaluator caches;
  tracker.increment_property_version(kLayer, id);
  property_cache_version_with_id(tracker, caches, kLayer, name, id);
  for (auto _ : state) {
    benchmark::DoNotOptimize(property_cache_version_with_id(tracker, caches, kLayer, name, id));
  }
  state.SetLabel(name);
}
BENCHMARK(BM_PropertyCacheVersionMemoHit)->DenseRange(0, 2);

// Every iteration bumps another property of the layer first, so the memo
// entry is always stale.
void BM_PropertyCacheVersionMiss(benchmark::State& state) {
  const std::string name = kNames[state.range(0)];
  const PropertyId id = PropertyId::from_str(name);
  const PropertyId other = PropertyId::from_str("scale");
  VersionTracker tracker;
  Evaluator caches;
  for (auto _ : state) {
    tracker.increment_property_version(kLayer, other);
    benchmark::DoNotOptimize(property_cache_version_with_id(tracker, caches, kLayer, name, id));
  }
  state.SetLabel(name);
}
BENCHMARK(BM_PropertyCacheVersionMiss)->DenseRange(0, 2);

void BM_ExpressionNameCandidates(benchmark::State& state) {
  const std::string name = kNames[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(expression_name_candidates(name));
  state.SetLabel(name);
}
BENCHMARK(BM_ExpressionNameCandidates)->DenseRange(0, 2);

}  // namespace
