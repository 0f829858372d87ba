#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/property/property.h"
#include "core/property/vec3_property.h"

namespace quorble::core {
namespace {

constexpr int kKeyframes = 100;
constexpr double kFrame = 1.0 / 60.0;

Property<float> bezier_track() {
  Property<float> p(0.0f);
  for (int i = 0; i < kKeyframes; ++i) {
    p.add_keyframe_full({static_cast<double>(i), static_cast<float>(i % 7), {0.58f, 1.0f},
                         {0.42f, 0.0f}, InterpolationType::Bezier});
  }
  return p;
}

// Playback: one evaluation per frame, moving forward, the segment cache at
// work.
void BM_PropertyEvaluateSequential(benchmark::State& state) {
  const Property<float> p = bezier_track();
  double t = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.evaluate(t));
    t += kFrame;
    if (t >= kKeyframes - 1) t = 0.0;
  }
}
BENCHMARK(BM_PropertyEvaluateSequential);

// Scrubbing: random times, one bisection each.
void BM_PropertyEvaluateRandom(benchmark::State& state) {
  const Property<float> p = bezier_track();
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> dist(0.0, kKeyframes - 1);
  std::vector<double> times(4096);
  for (double& t : times) t = dist(rng);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.evaluate(times[i]));
    i = (i + 1) & (times.size() - 1);
  }
}
BENCHMARK(BM_PropertyEvaluateRandom);

Vec3Property vec3_track(bool tangents) {
  Vec3Property p;
  for (int i = 0; i < kKeyframes; ++i) {
    const float f = static_cast<float>(i);
    p.combined().add_keyframe_full({static_cast<double>(i), Vec3{f, f * 2.0f, -f}, {0.58f, 1.0f},
                                    {0.42f, 0.0f}, InterpolationType::Bezier});
    if (tangents) p.set_spatial_tangent({{-5, 0, 0}, {5, 10, 0}}, i);
  }
  return p;
}

// Motion-path playback of a 3-D position, state.range(0) = with tangents.
void BM_Vec3EvaluateCombinedSpatial(benchmark::State& state) {
  const Vec3Property p = vec3_track(state.range(0) != 0);
  double t = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.evaluate_combined_spatial(t));
    t += kFrame;
    if (t >= kKeyframes - 1) t = 0.0;
  }
}
BENCHMARK(BM_Vec3EvaluateCombinedSpatial)->Arg(0)->Arg(1);

}  // namespace
}  // namespace quorble::core
