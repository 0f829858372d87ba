#include "ui/inspector/widgets/property_editor/parent_picker.h"

#include <algorithm>
#include <cstdint>

#include "command/actions/layer_order.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"

namespace quorble::ui::inspector {

namespace {

enum class ParentWalk : std::uint8_t { Unknown, Walking, Offered, Excluded };

bool picker_is_target(const std::vector<core::EntityId>& sorted_targets, core::EntityId id) {
  return std::binary_search(sorted_targets.begin(), sorted_targets.end(), id);
}

}  // namespace

std::vector<core::EntityId> parent_picker_targets(const editor_state::EditorState& state, core::EntityId layer) {
  const std::vector<core::EntityId>& selected = state.selection.layers;
  if (std::find(selected.begin(), selected.end(), layer) == selected.end()) return {layer};
  std::vector<core::EntityId> out = selected;
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void fill_parent_picker_options(const core::Composition& composition, const std::vector<core::EntityId>& targets,
                                std::vector<ParentPickerOption>& out) {
  out.clear();
  out.push_back({std::nullopt, "(None)"});
  std::vector<core::EntityId> sorted_targets = targets;
  std::sort(sorted_targets.begin(), sorted_targets.end());

  const std::vector<core::EntityId> layers = composition.all_entities();
  std::uint32_t slots = 0;
  for (const core::EntityId id : layers) slots = std::max(slots, id.index() + 1);
  // One verdict per live slot: a layer is excluded when it or any ancestor
  // is a target. Each chain is walked once; a layer met again while its own
  // walk is still open closes a cycle (a damaged project), and the walk ends
  // there instead of going round for ever.
  std::vector<ParentWalk> verdict(slots, ParentWalk::Unknown);
  std::vector<core::EntityId> live(slots, core::EntityId::null());
  for (const core::EntityId id : layers) live[id.index()] = id;
  std::vector<core::EntityId> chain;
  auto slot_of = [&](core::EntityId id) -> ParentWalk* {
    if (id.index() >= slots || live[id.index()] != id) return nullptr;
    return &verdict[id.index()];
  };

  for (const core::EntityId layer : layers) {
    chain.clear();
    ParentWalk end = ParentWalk::Offered;
    std::optional<core::EntityId> at = layer;
    while (at) {
      if (picker_is_target(sorted_targets, *at)) {
        end = ParentWalk::Excluded;
        break;
      }
      ParentWalk* v = slot_of(*at);
      // A parent outside the layer set ends the chain.
      if (!v) break;
      if (*v == ParentWalk::Offered || *v == ParentWalk::Excluded) {
        end = *v;
        break;
      }
      if (*v == ParentWalk::Walking) break;
      *v = ParentWalk::Walking;
      chain.push_back(*at);
      at = composition.get_parent(*at);
    }
    for (const core::EntityId id : chain) verdict[id.index()] = end;
    if (ParentWalk* v = slot_of(layer); !v || *v != ParentWalk::Offered) continue;
    const core::Entity* entity = composition.entity_manager.store.entities.get(layer);
    if (!entity) continue;
    out.push_back({layer, entity->name});
  }
  std::stable_sort(out.begin() + 1, out.end(),
                   [](const ParentPickerOption& a, const ParentPickerOption& b) { return a.label < b.label; });
}

std::vector<ParentPickerOption> parent_picker_options(const core::Composition& composition,
                                                      const std::vector<core::EntityId>& targets) {
  std::vector<ParentPickerOption> out;
  fill_parent_picker_options(composition, targets, out);
  return out;
}

bool commit_parent_picker(core::Composition& composition, command::CommandHistory& history,
                          const std::vector<core::EntityId>& targets, std::optional<core::EntityId> parent) {
  if (parent) {
    const std::vector<ParentPickerOption> options = parent_picker_options(composition, targets);
    const bool offered = std::any_of(options.begin(), options.end(),
                                     [&](const ParentPickerOption& o) { return o.layer == parent; });
    if (!offered) return false;
  }
  std::vector<command::CommandPtr> commands;
  for (const core::EntityId target : targets) {
    if (composition.get_parent(target) == parent) continue;
    commands.push_back(std::make_unique<command::SetParentCommand>(target, parent));
  }
  if (commands.empty()) return false;
  auto group = std::make_unique<command::CommandGroup>("Set Parents", std::move(commands));
  return history.execute(std::move(group), composition).has_value();
}

}  // namespace quorble::ui::inspector
