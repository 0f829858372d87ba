// Editor actions: what menus and palettes redo every frame (the
// availability of all actions) and the key routing of a frame's keys.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include "api/hotkeys/hotkeys_config.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/actions/dispatch.h"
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

}  // namespace
