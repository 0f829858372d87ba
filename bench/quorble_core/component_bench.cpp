// By-name property access through a kind's field table, per call: the
// costs the evaluation systems and the inspector pay per property per frame.

#include <benchmark/benchmark.h>

#include "core/component/field_ops_impl.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"

namespace quorble::core {

// Eight fields, the paint last: a by-name lookup of it walks the whole list.
struct BenchFillEffect {
  static constexpr std::string_view kTypeName = "BenchFillEffect";
  Property<bool> is_enabled{true};
  Property<float> a{0.0f};
  Property<float> b{0.0f};
  Property<std::uint32_t> c{1u};
  Property<Vec2> d{Vec2{}};
  Property<Color> e{Color{}};
  Property<float> f{0.0f};
  Property<ColorValue> fill{ColorValue::make_solid(Color{0.5f, 0.5f, 0.5f, 1.0f})};
  static constexpr auto fields() {
    using K = BenchFillEffect;
    return std::make_tuple(field("is_enabled", &K::is_enabled), field("a", &K::a),
                           field("b", &K::b), field("c", &K::c), field("d", &K::d),
                           field("e", &K::e), field("f", &K::f), field("fill", &K::fill));
  }
};
QUORBLE_DECLARE_COMPONENT_OPS(BenchFillEffect);
QUORBLE_DEFINE_COMPONENT_OPS(BenchFillEffect)

namespace {

void BM_GetPropertyByPrefixedName(benchmark::State& state) {
  const MotionBlurComponent mb;
  const auto& ops = component_ops<MotionBlurComponent>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ops.get_property(mb, "MotionBlurComponent.shutter_angle"));
  }
}
BENCHMARK(BM_GetPropertyByPrefixedName);

void BM_ChannelWriteOnKeyframedPaint(benchmark::State& state) {
  BenchFillEffect fx;
  for (int i = 0; i < 8; ++i) {
    fx.fill.add_keyframe(ColorValue::make_solid(Color{0.1f * i, 0.2f, 0.3f, 1.0f}), i * 1.0);
  }
  const auto& ops = component_ops<BenchFillEffect>();
  float v = 0.0f;
  for (auto _ : state) {
    v = v > 0.9f ? 0.0f : v + 0.01f;
    const bool served = ops.access_property_f32(fx, "BenchFill.fill.g", [v](Property<float>& track) {
      track.add_keyframe(v, 3.0);
    });
    if (!served) state.SkipWithError("name not served");
    benchmark::DoNotOptimize(served);
  }
}
BENCHMARK(BM_ChannelWriteOnKeyframedPaint);

void BM_ApplyKeyframeByName(benchmark::State& state) {
  MotionBlurComponent mb;
  const auto& ops = component_ops<MotionBlurComponent>();
  Keyframe k;
  k.time = 1.0;
  for (auto _ : state) {
    k.value += 1.0f;
    ops.apply_keyframe(mb, "MotionBlurComponent.samples", k);
  }
  benchmark::DoNotOptimize(mb.samples.keyframes().size());
}
BENCHMARK(BM_ApplyKeyframeByName);

// The unified read the composition makes for a layer's transform: a whole
// vector answers at the first step, a scalar after the vector test fails.
void BM_UnifiedReadOnLayerTransform(benchmark::State& state) {
  const LayerComponent entry{TransformEffect{}};
  const char* name = state.range(0) == 0 ? "LayerTransform.position" : "LayerTransform.opacity";
  for (auto _ : state) {
    benchmark::DoNotOptimize(entry.get_property_unified(name));
  }
}
BENCHMARK(BM_UnifiedReadOnLayerTransform)->Arg(0)->Arg(1);

}  // namespace
}  // namespace quorble::core
