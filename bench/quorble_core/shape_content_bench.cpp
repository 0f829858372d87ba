// By-name access on a shape content, per call: the field list is walked
// with the name test for every call, so late fields cost the most.

#include <benchmark/benchmark.h>

#include "core/components/content/path_data.h"
#include "core/components/content/shape.h"

namespace quorble::core {
namespace {

void BM_ShapeGetPropertyLateField(benchmark::State& state) {
  const ShapeContent c;
  const auto& ops = component_ops<ShapeContent>();
  for (auto _ : state) benchmark::DoNotOptimize(ops.get_property(c, "stroke_dash_offset"));
}
BENCHMARK(BM_ShapeGetPropertyLateField);

void BM_ShapeChannelWrite(benchmark::State& state) {
  ShapeContent c;
  const auto& ops = component_ops<ShapeContent>();
  float v = 0.0f;
  for (auto _ : state) {
    ops.set_base_f32(c, "ShapeContent.stroke_gradient_start.g", v);
    v = v > 1.0f ? 0.0f : v + 0.001f;
  }
  benchmark::DoNotOptimize(c.stroke_gradient_start.base());
}
BENCHMARK(BM_ShapeChannelWrite);

void BM_ShapeApplyKeyframe(benchmark::State& state) {
  ShapeContent c;
  const auto& ops = component_ops<ShapeContent>();
  Keyframe k;
  k.time = 1.0;
  k.value = 3.0f;
  for (auto _ : state) {
    // Same time each call: overwrites in place, so the list stays one long.
    ops.apply_keyframe(c, "fill_gradient_center_x", k);
  }
  benchmark::DoNotOptimize(c.fill_gradient_center.keyframes().size());
}
BENCHMARK(BM_ShapeApplyKeyframe);

void BM_ParseSvgPathData(benchmark::State& state) {
  const char* text =
      "M 10 10 C 20 20 40 20 50 10 L 60 60 Q 70 80 90 60 h 10 v 10 l -5 5 "
      "c 1 2 3 4 5 6 z m 5 5 L 100 100 200 200 300 300 Z";
  for (auto _ : state) benchmark::DoNotOptimize(parse_path_data(text));
}
BENCHMARK(BM_ParseSvgPathData);

}  // namespace
}  // namespace quorble::core
