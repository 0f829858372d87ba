// Per-frame costs of the layer transform: its matrix and the bounds of a
// box under it (the effect pipeline sizes textures with these every frame),
// and by-name reads through the three prefixes the scripts use.

#include <benchmark/benchmark.h>

#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transform_matrix.h"

namespace {

using namespace quorble::core;

TransformEffect animated_transform() {
  TransformEffect t;
  for (int i = 0; i < 10; ++i) {
    const double time = i * 0.5;
    const float v = static_cast<float>(i);
    t.position.combined().add_keyframe({v * 10, v * 5, 0}, time);
    t.rotation.combined().add_keyframe({0, v, v * 36}, time);
    t.scale.combined().add_keyframe({1 + v * 0.1f, 1 + v * 0.2f, 1}, time);
  }
  t.anchor_point.split_from_combined();
  t.anchor_point.split_track(Axis::X)->add_keyframe(50.0f, 0.0);
  t.anchor_point.split_track(Axis::X)->add_keyframe(60.0f, 4.5);
  return t;
}

void BM_TransformMatrix(benchmark::State& state) {
  const TransformEffect t = animated_transform();
  double time = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluate_matrix(t, time));
    time = time > 4.5 ? 0.0 : time + 1.0 / 30.0;
  }
}
BENCHMARK(BM_TransformMatrix);

void BM_TransformedBounds(benchmark::State& state) {
  const TransformEffect t = animated_transform();
  double time = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluate_transformed_aabb(t, {0, 0, 1920, 1080}, time));
    time = time > 4.5 ? 0.0 : time + 1.0 / 30.0;
  }
}
BENCHMARK(BM_TransformedBounds);

void BM_TransformGetPropertyByName(benchmark::State& state) {
  const TransformEffect t = animated_transform();
  const auto& ops = component_ops<TransformEffect>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ops.get_property(t, "opacity"));
    benchmark::DoNotOptimize(ops.get_property(t, "Transform.rotation"));
    benchmark::DoNotOptimize(ops.get_property(t, "LayerTransform.anchor_point.y"));
    benchmark::DoNotOptimize(ops.get_property(t, "TransformEffect.scale.is_split"));
  }
}
BENCHMARK(BM_TransformGetPropertyByName);

}  // namespace
