#include "ui/inspector/property_binding.h"

#include <cstdlib>

#include <spdlog/spdlog.h>

#include "command/actions/property.h"
#include "core/composition/composition.h"

namespace quorble::ui::inspector {

std::optional<core::PropertyAddress> resolve_property_address(const core::Composition& composition,
                                                              core::EntityId layer, std::string_view path) {
  std::optional<std::uint32_t> id;
  if (composition.id != 0) id = composition.id;
  return core::address_from_legacy_property_name(layer, path, id);
}

void PropertyEditTarget::push(const core::Composition& composition, core::EntityId entity, std::string_view path) {
  targets.push_back(PropertyTarget{entity, std::string(path), resolve_property_address(composition, entity, path)});
}

PropertyEditTarget PropertyEditTarget::from_paths(
    const core::Composition& composition, std::span<const std::pair<core::EntityId, std::string_view>> pairs) {
  return from_paths(composition, pairs.begin(), pairs.end());
}

PropertyEditTarget PropertyEditTarget::from_paths(const core::Composition& composition,
                                                  const std::vector<std::pair<core::EntityId, std::string>>& pairs) {
  return from_paths(composition, pairs.begin(), pairs.end());
}

std::optional<PropertyEditUnavailable> PropertyEditTarget::unavailable_reason(
    const core::Composition& composition) const {
  if (targets.empty()) return NoTargets{};
  std::size_t missing = 0;
  for (const PropertyTarget& target : targets) {
    if (!target.address ||
        !composition.get_property_unified(target.entity, target.address->stack_property_name())) {
      ++missing;
    }
  }
  if (missing == 0) return std::nullopt;
  return MissingProperties{missing};
}

tl::expected<command::CommandPtr, PropertyEditError> PropertyEditTarget::prepare_command(
    const core::Composition& composition, std::string_view description, std::vector<core::PropertyValue> values,
    bool merge_without_timeout) const {
  if (auto reason = unavailable_reason(composition)) {
    return tl::unexpected(PropertyEditError{PropertyEditError::Unavailable{*reason}});
  }
  if (values.size() != targets.size()) {
    return tl::unexpected(PropertyEditError{PropertyEditError::ValueCountMismatch{targets.size(), values.size()}});
  }
  std::vector<std::string> paths;
  paths.reserve(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const PropertyTarget& target = targets[i];
    if (!target.address) {
      // The availability check above refuses every target without one.
      spdlog::critical("PropertyEditTarget validates every address before command creation");
      std::abort();
    }
    paths.push_back(target.address->to_expression_property_path());
    auto valid = api::component_descriptors::validate_component_property_value(composition, target.entity,
                                                                               paths.back(), values[i]);
    if (!valid) {
      return tl::unexpected(PropertyEditError{PropertyEditError::InvalidValue{std::move(valid.error()), i}});
    }
  }
  std::vector<command::CommandPtr> commands;
  commands.reserve(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    auto cmd = std::make_unique<command::SetPropertyCommand>(targets[i].entity, std::move(paths[i]),
                                                             std::move(values[i]), merge_without_timeout);
    cmd->cached_address = targets[i].address;
    commands.push_back(std::move(cmd));
  }
  if (commands.size() == 1) return std::move(commands.front());
  return std::make_unique<command::CommandGroup>(std::string(description), std::move(commands));
}

namespace {

tl::expected<void, PropertyEditError> binding_execute_one(command::CommandHistory& history,
                                                          core::Composition& composition, PropertyEditTarget target,
                                                          std::string_view path, const core::PropertyValue& value,
                                                          bool merge_without_timeout) {
  const std::string description = "Set " + std::string(path);
  auto command = target.prepare_command(composition, description, {value}, merge_without_timeout);
  if (!command) return tl::unexpected(std::move(command.error()));
  auto result = history.execute(std::move(*command), composition);
  if (!result) return tl::unexpected(PropertyEditError{PropertyEditError::CommandFailed{std::move(result.error())}});
  return {};
}

}  // namespace

tl::expected<void, PropertyEditError> apply_single_property(command::CommandHistory& history,
                                                            core::Composition& composition, core::EntityId layer,
                                                            std::string_view path, const core::PropertyValue& value,
                                                            bool merge_without_timeout) {
  PropertyEditTarget target(
      {PropertyTarget{layer, std::string(path), resolve_property_address(composition, layer, path)}});
  return binding_execute_one(history, composition, std::move(target), path, value, merge_without_timeout);
}

tl::expected<void, PropertyEditError> apply_resolved_property(command::CommandHistory& history,
                                                              core::Composition& composition, core::EntityId layer,
                                                              std::string path, core::PropertyAddress address,
                                                              const core::PropertyValue& value,
                                                              bool merge_without_timeout) {
  const std::string shown = path;
  PropertyEditTarget target({PropertyTarget{layer, std::move(path), std::move(address)}});
  return binding_execute_one(history, composition, std::move(target), shown, value, merge_without_timeout);
}

}  // namespace quorble::ui::inspector
