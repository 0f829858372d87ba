#include "command/actions/expression.h"

#include "command/resolve.h"
#include "core/composition/composition.h"

namespace quorble::command {

CommandResult SetExpressionCommand::execute(core::Composition& composition) {
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  const std::string name = address.stack_property_name();
  std::optional<std::string> before = composition.get_expression(entity_id, name);
  if (expression) {
    composition.set_expression(entity_id, name, *expression);
  } else {
    composition.remove_expression(entity_id, name);
  }
  if (!previous_expression) previous_expression = std::move(before);
  composition.increment_property_version_for_address(address);
  return {};
}

CommandResult SetExpressionCommand::undo(core::Composition& composition) {
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  const std::string name = address.stack_property_name();
  if (previous_expression) {
    composition.set_expression(entity_id, name, *previous_expression);
    composition.increment_property_version_for_address(address);
  } else {
    composition.remove_expression(entity_id, name);
  }
  return {};
}

bool SetExpressionCommand::can_merge_with(const Command& later) const {
  const auto* other = command_as<SetExpressionCommand>(later);
  return other != nullptr && merge_key && other->merge_key && *merge_key == *other->merge_key &&
         other->entity_id == entity_id && other->property_path == property_path;
}

void SetExpressionCommand::merge_with(CommandPtr later) {
  if (auto* other = dynamic_cast<SetExpressionCommand*>(later.get())) {
    expression = other->expression;
  }
}

CommandResult RemoveExpressionCommand::execute(core::Composition& composition) {
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  const std::string name = address.stack_property_name();
  std::optional<std::string> before = composition.get_expression(entity_id, name);
  composition.remove_expression(entity_id, name);
  if (!removed_expression) removed_expression = std::move(before);
  return {};
}

CommandResult RemoveExpressionCommand::undo(core::Composition& composition) {
  if (!removed_expression) return {};
  const core::PropertyAddress address =
      resolve::cached_property_address(composition, entity_id, property_path, cached_address);
  composition.set_expression(entity_id, address.stack_property_name(), *removed_expression);
  composition.increment_property_version_for_address(address);
  return {};
}

}  // namespace quorble::command
