#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/types/color.h"

namespace {

using quorble::core::Color;
using quorble::core::ColorStyle;
using quorble::core::ColorValue;
using quorble::core::GradientStop;

// A gradient of `n` stops stored in reverse order, so every sample pays for
// the sort of the effective stops as the gradient editor's preview does.
ColorValue make_gradient(int n) {
  std::vector<GradientStop> stops;
  for (int i = 0; i < n; ++i) {
    const float p = static_cast<float>(i) / static_cast<float>(n - 1);
    stops.push_back({static_cast<std::uint32_t>(i + 1), p, Color{p, 1.0f - p, 0.5f, 1.0f}});
  }
  ColorValue v;
  v.style = ColorStyle::Linear;
  v.set_gradient_stops(stops);
  for (int i = 0; i < n / 2; ++i) std::swap(v.gradient_stops[i], v.gradient_stops[n - 1 - i]);
  return v;
}

// One 256-texel ramp, the size of the gradient lookup strip.
void BM_SampleGradientRamp(benchmark::State& state) {
  const ColorValue v = make_gradient(static_cast<int>(state.range(0)));
  const float blend = static_cast<float>(state.range(1));
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i) {
      benchmark::DoNotOptimize(v.sample_gradient_with_blend(static_cast<float>(i) / 255.0f, blend));
    }
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_SampleGradientRamp)->ArgsProduct({{2, 5, 20}, {0, 50, 100}});

void BM_EffectiveStops(benchmark::State& state) {
  const ColorValue v = make_gradient(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(v.effective_gradient_stops());
}
BENCHMARK(BM_EffectiveStops)->Arg(2)->Arg(20);

}  // namespace
