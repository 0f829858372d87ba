#pragma once

// Pasting one copied component onto a layer with the expressions copied
// with it (an effect's expressions move to the pasted effect's scope), and
// on request linking every property of the pasted component to the same
// property of the layer it came from.

#include <map>
#include <optional>
#include <string>

#include "command/clipboard_types.h"
#include "command/history.h"
#include "command/layer_state.h"

namespace quorble::command {

// Sets, on every property of `component` that has an inspector row, an
// expression reading the same property of the source layer
// (Layer("name").path). Fails, leaving the component unchanged, only when
// the source's name holds both quote characters: the expression language
// has no escapes, so no reference could name it.
CommandResult link_component_properties_to_layer(const core::Composition& composition,
                                                 core::EntityId source,
                                                 core::LayerComponent& component);

class PasteComponentCommand final : public Command {
 public:
  PasteComponentCommand(core::EntityId target_entity_id, ComponentClipboardData data)
      : effect_index(data.effect_index),
        component(std::move(data.component)),
        expressions(std::move(data.expressions)),
        target_entity_id(target_entity_id) {}

  std::optional<std::uint64_t> effect_index;
  core::LayerComponent component;
  std::map<std::string, std::string> expressions;
  // The target's content, layer transform or motion blur the paste replaced.
  std::optional<core::LayerComponent> previous_component;
  core::EntityId target_entity_id;
  std::optional<core::EntityId> source_entity_id;
  std::uint64_t effects_added = 0;
  bool link_to_source = false;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "PasteComponent"; }

 private:
  std::optional<LayerStackRecord> before_;
  // The expressions kept by name for the target, which set_expression may
  // also write.
  std::optional<std::map<std::string, std::string>> named_before_;
};

}  // namespace quorble::command
