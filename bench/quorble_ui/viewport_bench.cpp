// The viewport's per-click work: the body hit test walks the layer order
// top first, so a click on empty canvas tests every layer.

#include <benchmark/benchmark.h>

#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/viewport/drawing.h"
#include "ui/viewport/selection.h"

namespace {

using namespace quorble;

void viewport_bench_fill(core::Composition& comp, int count) {
  comp.config.width = 1920;
  comp.config.height = 1080;
  for (int i = 0; i < count; ++i) {
    const core::EntityId layer = comp.create_entity("L");
    core::ShapeContent s;
    s.width.set_base(20.0f);
    s.height.set_base(20.0f);
    comp.set_content(layer, core::Content(std::move(s)));
    const float x = static_cast<float>((i % 25) * 60 - 720);
    const float y = static_cast<float>((i / 25) * 40 - 400);
    comp.access_vec3_property_by_name(layer, "position",
                                      [&](core::Vec3Property& p) { p.combined().set_base(core::Vec3{x, y, 0.0f}); });
  }
}

// Goal: under 1 ms for 500 layers, a miss (every layer tested).
void BM_ViewportClickHitTestMiss(benchmark::State& bench) {
  core::Composition comp;
  viewport_bench_fill(comp, static_cast<int>(bench.range(0)));
  for (auto _ : bench) {
    benchmark::DoNotOptimize(ui::viewport::hit_layer_at(comp, nullptr, 1920, 1080, {955.0f, 535.0f}));
  }
}
BENCHMARK(BM_ViewportClickHitTestMiss)->Arg(500)->Unit(benchmark::kMicrosecond);

// The CPU share of the boxes of 20 selected nominal layers per frame.
void BM_ViewportBoxCorners20(benchmark::State& bench) {
  core::Composition comp;
  viewport_bench_fill(comp, 20);
  const editor_state::ViewportRect image = {0, 0, 960, 540};
  for (auto _ : bench) {
    for (const core::EntityId layer : comp.scene_graph.layer_order) {
      benchmark::DoNotOptimize(ui::viewport::nominal_box_corners(comp, layer, image, 1920, 1080));
    }
  }
}
BENCHMARK(BM_ViewportBoxCorners20)->Unit(benchmark::kMicrosecond);

}  // namespace
