// Per-call cost of by-name access on a layer's content, the path every
// inspector row, script property read and keyframe edit takes.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "core/components/content/content.h"

namespace {

using namespace quorble::core;

// Names early and late in the shape's field list, a scoped one and a
// channel of a colour value, so the cost of walking the list shows.
void BM_ContentGetPropertyUnified(benchmark::State& state) {
  const Content shape = Content::create_default(ContentKind::Shape);
  constexpr std::string_view kNames[] = {"width", "ShapeContent.stroke_dash_offset",
                                         "fill_color", "fill_color.g"};
  const std::string_view name = kNames[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(shape.get_property_unified(name));
  state.SetLabel(std::string(name));
}
BENCHMARK(BM_ContentGetPropertyUnified)->DenseRange(0, 3);

// One channel of a keyframed colour value edited through the float view and
// written back.
void BM_ContentChannelWrite(benchmark::State& state) {
  Content shape = Content::create_default(ContentKind::Shape);
  Keyframe k;
  k.value = 0.5f;
  for (int i = 0; i < 8; ++i) {
    k.time = i * 0.5;
    shape.apply_keyframe("fill_color.r", k);
  }
  float v = 0.0f;
  for (auto _ : state) {
    v = v > 0.9f ? 0.0f : v + 0.01f;
    shape.access_property_f32("fill_color.g", [&](Property<float>& g) { g.set_base(v); });
  }
}
BENCHMARK(BM_ContentChannelWrite);

void BM_ContentApplyKeyframeByName(benchmark::State& state) {
  Content shape = Content::create_default(ContentKind::Shape);
  Keyframe k;
  for (int i = 0; i < 16; ++i) {
    k.time = i * 0.25;
    k.value = static_cast<float>(i);
    shape.apply_keyframe("stroke_width", k);
  }
  // Replaces one keyframe in the middle of the list each time.
  k.time = 2.0;
  for (auto _ : state) {
    k.value += 1.0f;
    shape.apply_keyframe("stroke_width", k);
  }
}
BENCHMARK(BM_ContentApplyKeyframeByName);

}  // namespace
