#include <benchmark/benchmark.h>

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

}  // namespace
