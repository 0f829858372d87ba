#include "ui/panels/timeline/requests.h"

#include <algorithm>
#include <string>
#include <utility>

#include "command/actions/layer_content.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/controllers/timeline_controller/timeline_controller.h"
#include "ui/system/layer_clipboard.h"

namespace quorble::ui::panels::timeline {

namespace {

// The layer menu's Delete and Cut act on layers: a keyframe selection left
// elsewhere in the timeline must never be deleted in their place.
void requests_drop_keyframe_selection(editor_state::EditorState& state) {
  state.timeline.selected_keyframes.clear();
  state.timeline.focused_keyframe.reset();
  state.timeline.selected_keyframe.reset();
}

}  // namespace

void delete_selected_layers(core::Composition& composition, editor_state::EditorState& state,
                            command::CommandHistory& history) {
  constexpr std::string_view kBatch = "Delete Selected Layers";
  const std::vector<core::EntityId> targets = system::selected_layers_in_timeline_order(composition, state);
  history.begin_batch(kBatch, composition);
  for (const core::EntityId layer : targets) {
    controllers::TimelineController::delete_layer(composition, history, state, layer);
  }
  history.end_batch(kBatch);
  state.selection.layers.clear();
  state.selection.primary.reset();
  state.repaint_requested = true;
  state.frame.layer_structure_changed = true;
}

void take_open_composition_request(editor_state::EditorState& state) {
  auto& tl = state.timeline;
  const auto id = std::exchange(tl.open_composition_request, std::nullopt);
  if (!id) return;
  const bool has_tab = std::any_of(tl.composition_tabs.begin(), tl.composition_tabs.end(),
                                   [&](const editor_state::CompositionTab& tab) { return tab.composition == *id; });
  if (!has_tab) {
    std::string name = "Comp " + std::to_string(*id);
    for (const auto& summary : state.document.compositions) {
      if (summary.id == *id) {
        name = summary.name;
        break;
      }
    }
    tl.composition = *id;
    tl.composition_tabs.push_back({*id, std::move(name)});
    state.intents.emplace_back(editor_state::editor_intent::SelectComposition{*id});
  }
  state.selection.primary.reset();
  state.selection.layers.clear();
}

void prepare_context_layer_selection(editor_state::EditorState& state, core::EntityId layer) {
  auto& selected = state.selection.layers;
  if (selected.size() > 1 && std::find(selected.begin(), selected.end(), layer) != selected.end()) {
    state.selection.primary = layer;
    return;
  }
  selected = {layer};
  state.selection.primary = layer;
}

void take_layer_clipboard_request(core::Composition& composition, editor_state::EditorState& state,
                                  command::CommandHistory& history) {
  using Action = editor_state::LayerClipboardAction;
  const auto request = std::exchange(state.timeline.layer_clipboard_request, std::nullopt);
  if (!request) return;
  switch (request->action) {
    case Action::Copy: {
      prepare_context_layer_selection(state, request->layer);
      const auto layers = system::selected_layers_in_timeline_order(composition, state);
      if (!layers.empty()) state.clipboard.copy_layers(composition, layers);
      return;
    }
    case Action::Cut:
      prepare_context_layer_selection(state, request->layer);
      requests_drop_keyframe_selection(state);
      if (system::cut_selected_layers(composition, state, history) > 0) state.frame.layer_structure_changed = true;
      return;
    case Action::Paste:
      if (system::paste_layers_from_clipboard(composition, state, history)) state.frame.layer_structure_changed = true;
      return;
    case Action::Duplicate:
      prepare_context_layer_selection(state, request->layer);
      if (system::duplicate_selected_layers(composition, state, history)) state.frame.layer_structure_changed = true;
      return;
    case Action::Delete:
      prepare_context_layer_selection(state, request->layer);
      requests_drop_keyframe_selection(state);
      delete_selected_layers(composition, state, history);
      return;
  }
  // An action value outside the list does nothing.
}

void take_label_change_request(core::Composition& composition, editor_state::EditorState& state,
                               command::CommandHistory& history) {
  const auto request = std::exchange(state.timeline.label_change_request, std::nullopt);
  if (!request) return;
  std::vector<command::CommandPtr> commands;
  for (const core::EntityId layer : request->layers) {
    const core::LayerMetadata* meta = composition.get_layer(layer);
    if (meta == nullptr) continue;
    if (meta->label_color && meta->label_color == request->label) continue;
    core::LayerMetadata changed = *meta;
    changed.label_color = request->label;
    commands.push_back(std::make_unique<command::SetLayerPropsCommand>(layer, std::move(changed)));
  }
  if (commands.empty()) return;
  (void)history.execute(std::make_unique<command::CommandGroup>("Change layer label", std::move(commands)), composition);
  state.repaint_requested = true;
}

void note_shown_composition(const core::Composition& composition, editor_state::EditorState& state) {
  auto& tl = state.timeline;
  if (tl.shown_composition == composition.id) return;
  tl.shown_composition = composition.id;
  tl.scroll_offset[1] = 0.0f;
  tl.pending_scroll[1] = 0.0f;
}

}  // namespace quorble::ui::panels::timeline
