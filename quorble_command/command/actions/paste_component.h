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

// The expression text that reads `path` of the layer named `name`:
// Layer("name").path, the name in double quotes, or in single quotes when
// it holds a double quote. The expression language has no escapes, so a
// name holding both quote characters cannot be referred to: an error.
tl::expected<std::string, CommandError> layer_reference_expression(std::string_view name,
                                                                   std::string_view path);

// Sets, on every property of `component` that has an inspector row, an
// expression reading the same property of the source layer. Fails, leaving
// the component unchanged, only when the source's name cannot be quoted.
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
