#pragma once

// Setting and removing a property's expression. The expression editor
// tags the commands of one editing session with a merge key, so typing
// becomes one undo step.

#include <cstdint>
#include <optional>
#include <string>

#include "command/history.h"
#include "core/property/address.h"

namespace quorble::command {

class SetExpressionCommand final : public Command {
 public:
  SetExpressionCommand(core::EntityId entity_id, std::string property_path,
                       std::optional<std::string> expression,
                       std::optional<std::uint64_t> merge_key = std::nullopt)
      : merge_key(merge_key),
        property_path(std::move(property_path)),
        expression(std::move(expression)),
        entity_id(entity_id) {}

  std::optional<std::uint64_t> merge_key;
  std::string property_path;
  std::optional<core::PropertyAddress> cached_address;
  // None removes the expression.
  std::optional<std::string> expression;
  std::optional<std::string> previous_expression;
  core::EntityId entity_id;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "SetExpression"; }
  bool can_merge_with(const Command& later) const override;
  void merge_with(CommandPtr later) override;
  bool merge_without_timeout() const override { return merge_key.has_value(); }
};

class RemoveExpressionCommand final : public Command {
 public:
  RemoveExpressionCommand(core::EntityId entity_id, std::string property_path)
      : property_path(std::move(property_path)), entity_id(entity_id) {}

  std::string property_path;
  std::optional<core::PropertyAddress> cached_address;
  std::optional<std::string> removed_expression;
  core::EntityId entity_id;

  CommandResult execute(core::Composition& composition) override;
  CommandResult undo(core::Composition& composition) override;
  std::string_view id() const override { return "RemoveExpression"; }
};

}  // namespace quorble::command
