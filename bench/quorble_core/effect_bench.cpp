// Per-frame cost of a layer's effects (baking a copy of each and hashing the
// stack) and the JSON round trip of every kind's defaults.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/components/effect/effect.h"
#include "core/evaluation_context.h"

namespace quorble::core {
namespace {

Keyframe keyframe_at(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

class RateContext final : public EvaluationContext {
 public:
  double frame_rate() const override { return 30.0; }
  bool layer_has_expressions(EntityId) const override { return false; }
  bool first_content_is_particle(EntityId) const override { return false; }
  const PropertyEvaluationSystem& property_evaluation() const override { std::abort(); }
};

std::vector<Effect> layer_stack() {
  std::vector<Effect> stack;
  for (const char* id : {"blur", "glow", "drop_shadow", "hue_saturation", "wave_warp",
                         "fractal_noise", "levels", "transform", "text_animator", "repeater"}) {
    stack.push_back(*Effect::create_default(id));
  }
  // Animated like a typical layer: a few keyframed fields.
  stack[0].apply_keyframe("radius", keyframe_at(0.0, 0.0f));
  stack[0].apply_keyframe("radius", keyframe_at(2.0, 20.0f));
  stack[3].apply_keyframe("hue", keyframe_at(0.0, 0.0f));
  stack[3].apply_keyframe("hue", keyframe_at(4.0, 180.0f));
  return stack;
}

void BM_EffectStackBakeAndHashPerFrame(benchmark::State& state) {
  const RateContext ctx;
  const std::vector<Effect> stack = layer_stack();
  double t = 0.0;
  for (auto _ : state) {
    Hasher h;
    for (const Effect& e : stack) {
      e.compute_evaluated_hash(ctx, EntityId{}, h, std::nullopt, t);
      Effect baked = e;
      baked.evaluate_all(ctx, EntityId{}, std::nullopt, t);
      baked.update(t);
      benchmark::DoNotOptimize(baked.is_visual_noop());
    }
    benchmark::DoNotOptimize(h.finish());
    t += 1.0 / 30.0;
  }
}
BENCHMARK(BM_EffectStackBakeAndHashPerFrame);

void BM_EffectDefaultsJsonRoundTrip(benchmark::State& state) {
  std::vector<Effect> all;
  for (const auto& d : effect_catalogue()) all.push_back(*Effect::create_default(d.id));
  for (auto _ : state) {
    auto tree = write_effect_stack(all);
    const std::string text = tree->dump();
    auto back = read_effect_stack(nlohmann::json::parse(text));
    benchmark::DoNotOptimize(back->size());
  }
}
BENCHMARK(BM_EffectDefaultsJsonRoundTrip);

}  // namespace
}  // namespace quorble::core
