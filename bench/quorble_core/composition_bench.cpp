#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/components/layer_component.h"
#include "core/composition/composition.h"

namespace quorble::core {
namespace {

// 1,000 layers with staggered spans over a 60 s composition.
Composition make_composition(std::size_t layers) {
  Composition comp;
  comp.config.duration = 60.0;
  for (std::size_t i = 0; i < layers; ++i) {
    const EntityId id = comp.create_entity("Layer");
    LayerMetadata m = *comp.get_layer(id);
    m.start_time = static_cast<double>(i % 50);
    m.duration = 5.0 + static_cast<double>(i % 7);
    comp.set_layer(id, m);
  }
  return comp;
}

void BM_ActiveLayersSequentialPlayback(benchmark::State& state) {
  const Composition comp = make_composition(1000);
  std::vector<EntityId> out;
  double t = 0.0;
  for (auto _ : state) {
    comp.fill_active_layer_ids_at(out, t);
    benchmark::DoNotOptimize(out.data());
    t += 1.0 / 60.0;
    if (t > 60.0) t = 0.0;
  }
}
BENCHMARK(BM_ActiveLayersSequentialPlayback);

void BM_ActiveLayersRandomSeek(benchmark::State& state) {
  const Composition comp = make_composition(1000);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> time(0.0, 60.0);
  std::vector<EntityId> out;
  for (auto _ : state) {
    comp.fill_active_layer_ids_at(out, time(rng));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ActiveLayersRandomSeek);

void BM_PropertyReadByName(benchmark::State& state) {
  Composition comp;
  const EntityId layer = comp.create_entity("L");
  const char* names[] = {"opacity", "LayerTransform.position", "fill_color", "Blend.mode"};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(comp.get_property_unified(layer, names[i++ % 4]));
  }
}
BENCHMARK(BM_PropertyReadByName);

void BM_SplitQueryThroughLocationMemo(benchmark::State& state) {
  Composition comp;
  const EntityId layer = comp.create_entity("L");
  for (auto _ : state) benchmark::DoNotOptimize(comp.is_dimension_split(layer, "scale_x"));
}
BENCHMARK(BM_SplitQueryThroughLocationMemo);

// 1,000 shape layers all active at 1 s, every tenth parented to the layer
// created before it.
Composition make_hash_composition(std::size_t layers) {
  Composition comp;
  EntityId previous;
  for (std::size_t i = 0; i < layers; ++i) {
    const EntityId id = comp.create_entity("Layer " + std::to_string(i));
    if (i % 10 == 9) (void)comp.set_parent(id, previous);
    previous = id;
  }
  return comp;
}

// Every cache emptied before each frame: what the first frame after a
// project load or a whole-composition change costs.
void BM_FrameVersionHashCold(benchmark::State& state) {
  Composition comp = make_hash_composition(1000);
  for (auto _ : state) {
    state.PauseTiming();
    comp.clear_render_caches();
    state.ResumeTiming();
    benchmark::DoNotOptimize(comp.compute_frame_version_hash(1.0));
  }
}
BENCHMARK(BM_FrameVersionHashCold)->Unit(benchmark::kMillisecond);

// Nothing changed since the last frame: every layer hash comes from the memo.
void BM_FrameVersionHashWarm(benchmark::State& state) {
  const Composition comp = make_hash_composition(1000);
  benchmark::DoNotOptimize(comp.compute_frame_version_hash(1.0));
  for (auto _ : state) benchmark::DoNotOptimize(comp.compute_frame_version_hash(1.0));
}
BENCHMARK(BM_FrameVersionHashWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorble::core
