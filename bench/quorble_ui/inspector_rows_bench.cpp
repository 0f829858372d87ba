// Inspector number rows per frame: 40 rows (scalars, sliders, vectors with
// their per-channel base lookups, some keyframed) drawn every frame, goal
// under 0.5 ms of the inspector's 1 ms share of the 4 ms UI frame; and the
// parent picker's options over 500 layers with deep parenting, which the
// Parent row rebuilds every frame, goal under 0.2 ms.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/property_binding.h"
#include "ui/inspector/widgets/property_editor/parent_picker.h"
#include "ui/inspector/widgets/property_editor/scalar_row.h"
#include "ui/inspector/widgets/property_editor/vector_row.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"
#include "toolkit_frames.h"

namespace {

using namespace quorble;

using InspectorRowFrames = ui::bench_support::ToolkitFrames;

const core::LayerComponent* bench_layer_transform(const core::Composition& comp, core::EntityId layer) {
  for (const core::LayerComponent& c : *comp.entity_manager.store.stack(layer))
    if (c.kind() == core::LayerComponentKind::LayerTransform) return &c;
  return nullptr;
}

// Ten layers, four rows each: a scalar, a slider and two vectors; every
// other layer's opacity and position are keyframed.
void BM_InspectorRows40(benchmark::State& bench) {
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
  state.current_time = 0.5;
  std::vector<core::EntityId> layers;
  for (int i = 0; i < 10; ++i) {
    const core::EntityId layer = comp.create_entity("Layer " + std::to_string(i));
    layers.push_back(layer);
    if (i % 2 == 0) {
      for (const char* name : {"opacity", "position_x", "position_y"}) {
        for (double t : {0.0, 1.0}) {
          core::Keyframe k;
          k.time = t;
          k.value = static_cast<float>(t);
          comp.apply_keyframe_address_internal(*ui::inspector::resolve_property_address(comp, layer, name), k);
        }
      }
    }
  }
  ui::inspector::PropertyEditorConfig opacity = ui::inspector::PropertyEditorConfig::make("opacity", "Opacity");
  opacity.display = core::DisplayMapping::linear(100.0, 0.0);
  opacity.bounds = ui::inspector::InputBounds{0.0, 1.0, false};
  opacity.suffix = "%";
  ui::inspector::PropertyEditorConfig rotation = ui::inspector::PropertyEditorConfig::make("rotation_z", "Rotation");
  rotation.min = -360.0f;
  rotation.max = 360.0f;
  InspectorRowFrames frames(420.0f, 2000.0f);
  for (auto _ : bench) {
    frames.frame([&](ui::toolkit::Context& ui) {
      for (const core::EntityId layer : layers) {
        const core::LayerComponent& transform = *bench_layer_transform(comp, layer);
        ui::inspector::draw_property_editor(ui, comp, state, history, layer, opacity,
                                            transform.get_property("opacity").value_or(0.0f));
        ui::inspector::draw_slider_property_editor(ui, comp, state, history, layer, rotation,
                                                   transform.get_property("rotation_z").value_or(0.0f));
        ui::inspector::draw_vec3f32_property_row_for<core::LayerComponent>(
            ui, comp, state, history, layer, "Position", 1.0f, "position", std::nullopt, std::nullopt, transform,
            false);
        ui::inspector::draw_vec3f32_property_row_for<core::LayerComponent>(
            ui, comp, state, history, layer, "Scale", 0.01f, "scale", std::string_view("lock_scale"), std::nullopt,
            transform, false);
      }
    });
  }
}
BENCHMARK(BM_InspectorRows40)->Unit(benchmark::kMicrosecond);

// 500 layers in chains 50 deep, the picker's targets one layer.
void BM_ParentPickerOptions500(benchmark::State& bench) {
  core::Composition comp;
  std::vector<core::EntityId> layers;
  for (int i = 0; i < 500; ++i) {
    const core::EntityId layer = comp.create_entity("Layer " + std::to_string(i));
    if (i % 50 != 0) (void)comp.set_parent(layer, layers.back());
    layers.push_back(layer);
  }
  const std::vector<core::EntityId> targets = {layers[125]};
  std::vector<ui::inspector::ParentPickerOption> options;
  for (auto _ : bench) {
    ui::inspector::fill_parent_picker_options(comp, targets, options);
    benchmark::DoNotOptimize(options.data());
  }
  bench.counters["options"] = static_cast<double>(options.size());
}
BENCHMARK(BM_ParentPickerOptions500)->Unit(benchmark::kMicrosecond);

}  // namespace
