#include "ui/panels/timeline/selection.h"

#include <algorithm>

#include "core/composition/composition.h"
#include "editor_state/editor_state.h"

namespace quorble::ui::panels::timeline {

namespace {

std::optional<std::size_t> selection_order_index(const core::Composition& composition, core::EntityId layer) {
  const auto& order = composition.scene_graph.layer_order;
  const auto it = std::find(order.begin(), order.end(), layer);
  if (it == order.end()) return std::nullopt;
  return static_cast<std::size_t>(it - order.begin());
}

bool selection_contains(const std::vector<core::EntityId>& layers, core::EntityId layer) {
  return std::find(layers.begin(), layers.end(), layer) != layers.end();
}

}  // namespace

void clear_timeline_keyframe_selection(editor_state::EditorState& state) {
  state.timeline.selected_keyframe.reset();
  state.timeline.selected_keyframes.clear();
}

void clear_timeline_all_selection(editor_state::EditorState& state) {
  state.selection.primary.reset();
  state.selection.layers.clear();
  clear_timeline_keyframe_selection(state);
}

void apply_timeline_layer_selection(editor_state::EditorState& state, const core::Composition& composition,
                                    core::EntityId layer, SelectionModifiers modifiers) {
  auto& selected = state.selection.layers;
  auto& anchor = state.timeline.selection_anchor;
  if (modifiers.shift) {
    const core::EntityId from = anchor.value_or(state.selection.primary.value_or(layer));
    const auto i = selection_order_index(composition, layer);
    const auto j = selection_order_index(composition, from);
    selected.clear();
    if (i && j) {
      const auto& order = composition.scene_graph.layer_order;
      for (std::size_t k = std::min(*i, *j); k <= std::max(*i, *j); ++k) {
        if (!selection_contains(selected, order[k])) selected.push_back(order[k]);
      }
    } else {
      selected.push_back(layer);
    }
    state.selection.primary = layer;
    if (!anchor) anchor = layer;
  } else if (modifiers.command) {
    if (selection_contains(selected, layer)) {
      std::erase(selected, layer);
      if (state.selection.primary == layer) {
        if (selected.empty()) {
          state.selection.primary.reset();
        } else {
          state.selection.primary = selected.front();
        }
      }
    } else {
      selected.push_back(layer);
      state.selection.primary = layer;
    }
    anchor = layer;
  } else {
    selected = {layer};
    state.selection.primary = layer;
    anchor = layer;
  }
  clear_timeline_keyframe_selection(state);
}

std::vector<core::EntityId> selected_toggle_targets(const editor_state::EditorState& state, core::EntityId layer) {
  const auto& selected = state.selection.layers;
  if (selected.size() > 1 && selection_contains(selected, layer)) return selected;
  return {layer};
}

void move_timeline_layer_selection(editor_state::EditorState& state, const core::Composition& composition,
                                   LayerNavigation step) {
  const auto& order = composition.scene_graph.layer_order;
  if (order.empty()) return;
  const bool next = step == LayerNavigation::SelectNext || step == LayerNavigation::ExtendNext;
  const auto k = state.selection.primary ? selection_order_index(composition, *state.selection.primary) : std::nullopt;
  std::size_t target = 0;
  if (k) {
    target = next ? std::min(*k + 1, order.size() - 1) : (*k == 0 ? 0 : *k - 1);
  } else {
    target = next ? 0 : order.size() - 1;
  }
  const core::EntityId layer = order[target];
  const bool extend = step == LayerNavigation::ExtendNext || step == LayerNavigation::ExtendPrevious;
  SelectionModifiers modifiers;
  modifiers.shift = extend;
  apply_timeline_layer_selection(state, composition, layer, modifiers);
  state.timeline.reveal_layer_request = layer;
}

}  // namespace quorble::ui::panels::timeline
