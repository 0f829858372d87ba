#include <benchmark/benchmark.h>

#include "command/actions/keyframe_move.h"
#include "command/actions/layer.h"
#include "command/actions/property.h"
#include "command/history.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"

namespace {

using namespace quorble;

core::Keyframe key(double time, float value) {
  core::Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

// One property edit run through the history and undone again, on a
// composition of 200 layers.
void BM_PropertyEditExecuteUndo(benchmark::State& state) {
  core::Composition comp;
  std::vector<core::EntityId> layers;
  for (int i = 0; i < 200; ++i) layers.push_back(comp.create_entity("L"));
  const core::EntityId target = layers[100];
  command::CommandHistory history;
  float value = 0.0f;
  for (auto _ : state) {
    value = value > 0.5f ? 0.1f : value + 0.01f;
    auto edit = std::make_unique<command::SetPropertyCommand>(target, "opacity",
                                                              core::float_value(value));
    if (!history.execute(std::move(edit), comp)) state.SkipWithError("execute failed");
    if (!history.undo(comp)) state.SkipWithError("undo failed");
  }
}
BENCHMARK(BM_PropertyEditExecuteUndo);

// A layer with 50 keyframed properties deleted and brought back.
void BM_DeleteLayerAndUndo(benchmark::State& state) {
  core::Composition comp;
  for (int i = 0; i < 20; ++i) comp.create_entity("Other");
  const core::EntityId layer = comp.create_entity("Animated");
  std::size_t animated = 0;
  for (const char* id : {"blur", "glow", "drop_shadow", "hue_saturation", "vignette", "tint",
                         "fill", "stroke", "threshold", "mosaic", "echo", "crop", "wave_warp",
                         "fractal_noise", "lens_distortion", "brightness_contrast", "scanline",
                         "radial_blur", "turbulent_displace", "linear_wipe"}) {
    core::Effect effect = *core::Effect::create_default(id);
    for (const auto& info : effect.properties()) {
      if (animated >= 50 || !effect.get_property(info.name)) continue;
      const std::string name = std::string(effect.static_data().type_name) + "." +
                               std::string(info.name);
      effect.apply_keyframe(name, key(0.0, 0.0f));
      effect.apply_keyframe(name, key(1.0, 1.0f));
      if (effect.has_keyframes(name)) ++animated;
    }
    comp.add_effect(layer, std::move(effect));
  }
  state.counters["keyframed_properties"] = static_cast<double>(animated);
  command::CommandHistory history;
  for (auto _ : state) {
    if (!history.execute(std::make_unique<command::DeleteLayerCommand>(layer), comp)) {
      state.SkipWithError("execute failed");
    }
    if (!history.undo(comp)) state.SkipWithError("undo failed");
  }
}
BENCHMARK(BM_DeleteLayerAndUndo);

// N keyframes pasted onto one colour-value track that already holds N at
// every other frame (half overwrite, half go between), then undone. The
// paste sorts the track once, so time grows linearly with N.
void BM_PasteKeyframesOntoColorValue(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  core::Composition comp;
  comp.config.frame_rate = 30;
  const core::EntityId layer = comp.create_entity("Pasted");
  comp.add_effect(layer, core::Effect::create_default(core::EffectKind::Threshold));
  comp.access_color_value_property_by_name(
      layer, "Threshold.low_color", [&](core::Property<core::ColorValue>& p) {
        std::vector<core::PropertyKeyframe<core::ColorValue>> keys;
        for (std::size_t i = 0; i < n; ++i) {
          const float g = static_cast<float>(i % 10) / 10.0f;
          keys.push_back({static_cast<double>(2 * i) / 30.0,
                          core::ColorValue::make_solid(core::Color{0.0f, g, 0.0f, 1.0f}),
                          core::kDefaultEaseIn, core::kDefaultEaseOut,
                          core::InterpolationType::Linear});
        }
        p.set_keyframes(std::move(keys));
      });
  command::KeyframePasteEntry entry{"Threshold.low_color", {}};
  for (std::size_t i = 0; i < n; ++i) {
    core::Keyframe k = key(static_cast<double>(i) / 30.0, 1.0f);
    k.color_value = core::ColorValue::make_solid(core::Color{1.0f, 0.0f, 0.0f, 1.0f});
    entry.keyframes.push_back(std::move(k));
  }
  const auto track_size = [&] {
    std::size_t size = 0;
    comp.access_color_value_property_by_name(
        layer, "Threshold.low_color",
        [&](core::Property<core::ColorValue>& p) { size = p.keyframes().size(); });
    return size;
  };
  if (track_size() != n) state.SkipWithError("track not reached");
  command::CommandHistory history;
  for (auto _ : state) {
    auto paste = std::make_unique<command::PasteKeyframesCommand>(
        layer, std::vector<command::KeyframePasteEntry>{entry}, 0.0);
    if (!history.execute(std::move(paste), comp)) state.SkipWithError("execute failed");
    state.PauseTiming();
    if (track_size() != n + n / 2) state.SkipWithError("paste did not land");
    state.ResumeTiming();
    if (!history.undo(comp)) state.SkipWithError("undo failed");
  }
  state.SetComplexityN(static_cast<benchmark::IterationCount>(n));
}
BENCHMARK(BM_PasteKeyframesOntoColorValue)
    ->Arg(125)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Complexity(benchmark::oN);

}  // namespace
