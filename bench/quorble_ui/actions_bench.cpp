// Editor actions: what menus and palettes redo every frame (the
// availability of all actions) and the key routing of a frame's keys.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <string>

#include "api/hotkeys/hotkeys_config.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/actions/dispatch.h"
#include "ui/actions/edit_handlers.h"
#include "ui/system/hotkeys.h"

namespace {

using namespace quorble;

void BM_AvailabilityOfAllActions(benchmark::State& bench) {
  editor_state::EditorState state;
  state.document.active_composition = 1;
  const ui::actions::ActionContext context = ui::actions::action_context(
      ui::actions::ActionSource::Menu, false, false, state.focused_panel, state);
  for (auto _ : bench) {
    int available = 0;
    for (const auto& d : api::actions::all_action_descriptors()) {
      available += ui::actions::availability(d.action, context, state).has_value() ? 0 : 1;
    }
    benchmark::DoNotOptimize(available);
  }
}
BENCHMARK(BM_AvailabilityOfAllActions);

void BM_HandleHotkeysThreeKeys(benchmark::State& bench) {
  core::Composition composition;
  command::CommandHistory history;
  editor_state::EditorState state;
  state.hotkeys = api::hotkeys::default_hotkeys_config();
  state.focused_panel = editor_state::Tab::Inspector;
  // Unbound keys walk every action without running one.
  ui::system::hotkeys::KeyEvent keys[3];
  keys[0] = {ui::system::hotkeys::LogicalKind::Character, "q", "KeyQ"};
  keys[1] = {ui::system::hotkeys::LogicalKind::Character, "w", "KeyW"};
  keys[2] = {ui::system::hotkeys::LogicalKind::Named, "F7", "F7"};
  for (auto _ : bench) {
    for (const auto& key : keys) {
      benchmark::DoNotOptimize(ui::system::hotkeys::handle_hotkeys(key, composition, state, history, false));
    }
  }
}
BENCHMARK(BM_HandleHotkeysThreeKeys);

// Add Keyframe with 50 layers selected, each with 10 animated properties:
// one evaluation and one keyframe command per layer, in one undo step.
void BM_AddKeyframeFiftyLayers(benchmark::State& bench) {
  core::Composition composition;
  composition.config.frame_rate = 30;
  composition.config.duration = 10.0;
  command::CommandHistory history;
  editor_state::EditorState state;
  const char* animated[] = {"opacity",     "position_x",     "position_y",     "position_z", "scale_x",
                            "scale_y",     "rotation_z",     "anchor_point_x", "anchor_point_y", "rotation_x"};
  for (int i = 0; i < 50; ++i) {
    const core::EntityId layer = composition.create_entity("Layer " + std::to_string(i));
    for (const char* name : animated) {
      for (double t : {0.0, 4.0}) {
        core::Keyframe k;
        k.time = t;
        k.value = static_cast<float>(t) * 0.1f + 0.5f;
        composition.apply_keyframe_address_internal(composition.require_property_address(layer, name), k);
      }
    }
    state.selection.layers.push_back(layer);
  }
  state.selection.property = "opacity";
  state.current_time = 2.0;
  composition.current_time = 2.0;
  for (auto _ : bench) {
    ui::actions::handle_add_keyframe(composition, state, history);
    bench.PauseTiming();
    (void)history.undo(composition);
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_AddKeyframeFiftyLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
