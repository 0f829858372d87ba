#include "ui/panels/timeline/timeline_standins.h"

#include "command/actions/layer.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/system/layer_clipboard.h"

namespace quorble::ui::panels::timeline::standin {

void paste_layers_from_clipboard(core::Composition&, editor_state::EditorState&, command::CommandHistory&) {}

void duplicate_selected_layers(core::Composition&, editor_state::EditorState&, command::CommandHistory&) {}

void handle_delete_action(core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history) {
  std::vector<command::CommandPtr> deletes;
  for (const core::EntityId layer : system::selected_layers_in_timeline_order(composition, state)) {
    if (composition.get_layer(layer)) deletes.push_back(std::make_unique<command::DeleteLayerCommand>(layer));
  }
  state.selection.layers.clear();
  state.selection.primary.reset();
  if (deletes.empty()) return;
  (void)history.execute(std::make_unique<command::CommandGroup>("Delete Layers", std::move(deletes)), composition);
  state.repaint_requested = true;
  state.frame.layer_structure_changed = true;
}

}  // namespace quorble::ui::panels::timeline::standin
