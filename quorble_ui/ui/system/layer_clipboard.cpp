#include "ui/system/layer_clipboard.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "command/actions/effect.h"
#include "command/actions/layer.h"
#include "command/history.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"

namespace quorble::ui::system {

std::vector<core::EntityId> selected_layers_in_timeline_order(const core::Composition& composition,
                                                              const editor_state::EditorState& state) {
  const auto& selection = state.selection;
  if (selection.layers.empty()) {
    if (selection.primary) return {*selection.primary};
    return {};
  }
  std::vector<core::EntityId> out = selection.layers;
  const auto key = [&](core::EntityId id) {
    const auto index = composition.get_layer_index(id);
    return index ? *index : std::numeric_limits<std::size_t>::max();
  };
  std::stable_sort(out.begin(), out.end(), [&](core::EntityId a, core::EntityId b) { return key(a) < key(b); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::size_t cut_selected_layers(core::Composition& composition, editor_state::EditorState& state,
                                command::CommandHistory& history) {
  const auto layers = selected_layers_in_timeline_order(composition, state);
  if (layers.empty()) return 0;
  state.clipboard.copy_layers(composition, layers);
  // The delete removes the layers just copied, never whatever else (stale
  // ids, selected keyframes) the selection may name by the time it runs.
  std::vector<command::CommandPtr> deletes;
  for (const core::EntityId id : layers) {
    if (composition.get_layer(id)) deletes.push_back(std::make_unique<command::DeleteLayerCommand>(id));
  }
  if (deletes.empty()) return 0;
  const std::size_t count = deletes.size();
  if (!history.execute(std::make_unique<command::CommandGroup>("Cut Layers", std::move(deletes)), composition)) {
    return 0;
  }
  std::erase_if(state.selection.layers, [&](core::EntityId id) { return !composition.get_layer(id); });
  if (state.selection.primary && !composition.get_layer(*state.selection.primary)) state.selection.primary.reset();
  return count;
}

bool duplicate_selected_layers(core::Composition& composition, editor_state::EditorState& state,
                               command::CommandHistory& history) {
  const auto layers = selected_layers_in_timeline_order(composition, state);
  if (layers.empty()) return false;
  if (!history.execute(std::make_unique<command::DuplicateLayersCommand>(layers), composition)) return false;
  apply_created_layers_selection(state, composition);
  state.frame.content_changed = true;
  state.frame.layer_structure_changed = true;
  return true;
}

bool paste_layers_from_clipboard(core::Composition& composition, editor_state::EditorState& state,
                                 command::CommandHistory& history) {
  auto entries = state.clipboard.layer_clipboard_entries();
  if (!entries) return false;
  const auto selected = selected_layers_in_timeline_order(composition, state);
  const std::optional<core::EntityId> anchor =
      selected.empty() ? std::optional<core::EntityId>() : std::optional<core::EntityId>(selected.back());
  const double now = state.current_time;
  const double reference = state.clipboard.layers_origin_time.value_or(now);
  // The editor keeps no paste-order setting yet: created ids come back in
  // the command's default (reversed) order.
  auto paste = std::make_unique<command::PasteLayersCommand>(std::move(*entries), anchor, now, reference, false);
  if (!history.execute(std::move(paste), composition)) return false;
  apply_created_layers_selection(state, composition);
  state.frame.content_changed = true;
  state.frame.layer_structure_changed = true;
  return true;
}

void apply_created_layers_selection(editor_state::EditorState& state, const core::Composition& composition) {
  std::vector<core::EntityId> ids = composition.created_layers;
  if (ids.empty() && composition.last_created_layer) ids.push_back(*composition.last_created_layer);
  if (ids.empty()) return;
  state.selection.layers.clear();
  for (const core::EntityId id : ids) {
    if (std::find(state.selection.layers.begin(), state.selection.layers.end(), id) == state.selection.layers.end()) {
      state.selection.layers.push_back(id);
    }
  }
  state.selection.primary = ids.back();
}

void prune_stale_layer_selection(const core::Composition& composition, editor_state::EditorState& state) {
  const auto& store = composition.entity_manager.store.entities;
  auto& selection = state.selection;
  std::erase_if(selection.layers, [&](core::EntityId id) { return !store.contains(id); });
  if (selection.primary && !store.contains(*selection.primary)) {
    if (selection.layers.empty()) {
      selection.primary.reset();
    } else {
      selection.primary = selection.layers.front();
    }
  }
}

void prepare_context_layer_selection(editor_state::EditorState& state, core::EntityId layer) {
  auto& selection = state.selection;
  const bool member = std::find(selection.layers.begin(), selection.layers.end(), layer) != selection.layers.end();
  if (member && selection.layers.size() >= 2) {
    selection.primary = layer;
    return;
  }
  selection.layers = {layer};
  selection.primary = layer;
}

tl::expected<std::size_t, std::string> add_effect_to_targets(core::Composition& composition,
                                                             command::CommandHistory& history,
                                                             const std::vector<core::EntityId>& targets,
                                                             std::string_view effect_id) {
  if (targets.empty()) return 0;
  auto effect = core::Effect::create_default(effect_id);
  if (!effect) return tl::unexpected(fmt::format("unknown effect: {}", effect_id));
  if (auto refusal = command::refused_effect(*effect)) return tl::unexpected(refusal->message);
  for (const core::EntityId id : targets) {
    if (!composition.get_layer(id)) return tl::unexpected(std::string("effect target does not exist"));
  }
  std::vector<command::CommandPtr> adds;
  for (const core::EntityId id : targets) adds.push_back(std::make_unique<command::AddEffectCommand>(id, *effect));
  auto group = std::make_unique<command::CommandGroup>(fmt::format("Add Effect: {}", effect_id), std::move(adds));
  if (auto done = history.execute(std::move(group), composition); !done) return tl::unexpected(done.error().message);
  return targets.size();
}

}  // namespace quorble::ui::system
