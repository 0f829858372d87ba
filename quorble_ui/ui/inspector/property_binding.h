#pragma once

// The one road of every inspector edit: a list of layers, a property and
// the new values become one validated, undoable command. Every target is
// checked and every value validated before any command exists, so a refused
// edit changes nothing.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "api/component_descriptors/property_paths.h"
#include "command/error.h"
#include "command/history.h"
#include "core/component/property_value.h"
#include "core/property/address.h"
#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}

namespace quorble::ui::inspector {

struct PropertyTarget {
  core::EntityId entity;
  // The path exactly as the caller gave it.
  std::string path;
  // Resolved once when the target is built; absent when the path names
  // nothing.
  std::optional<core::PropertyAddress> address;
};

struct NoTargets {
  friend bool operator==(const NoTargets&, const NoTargets&) = default;
};
struct MissingProperties {
  std::size_t count = 0;
  friend bool operator==(const MissingProperties&, const MissingProperties&) = default;
};
using PropertyEditUnavailable = std::variant<NoTargets, MissingProperties>;

struct PropertyEditError {
  struct Unavailable {
    PropertyEditUnavailable reason;
  };
  struct ValueCountMismatch {
    std::size_t targets = 0;
    std::size_t values = 0;
  };
  struct InvalidValue {
    api::component_descriptors::ComponentPropertyValidationFailure failure;
    std::size_t index = 0;
  };
  struct CommandFailed {
    command::CommandError error;
  };
  std::variant<Unavailable, ValueCountMismatch, InvalidValue, CommandFailed> kind;
};

// The address of a path on a layer, the composition's id passed only when
// it is not 0.
std::optional<core::PropertyAddress> resolve_property_address(const core::Composition& composition,
                                                              core::EntityId layer, std::string_view path);

class PropertyEditTarget {
 public:
  PropertyEditTarget() = default;
  explicit PropertyEditTarget(std::vector<PropertyTarget> targets) : targets(std::move(targets)) {}

  // Never fails: a path that names nothing yields a target without address.
  static PropertyEditTarget from_paths(const core::Composition& composition,
                                       std::span<const std::pair<core::EntityId, std::string_view>> pairs);
  static PropertyEditTarget from_paths(const core::Composition& composition,
                                       const std::vector<std::pair<core::EntityId, std::string>>& pairs);
  template <class It>
  static PropertyEditTarget from_paths(const core::Composition& composition, It first, It last) {
    PropertyEditTarget out;
    for (; first != last; ++first) out.push(composition, first->first, first->second);
    return out;
  }

  // None when the edit can proceed. Every target is examined.
  std::optional<PropertyEditUnavailable> unavailable_reason(const core::Composition& composition) const;

  // Builds (does not run) one SetPropertyCommand per target, or one group
  // named by the description for two or more.
  tl::expected<command::CommandPtr, PropertyEditError> prepare_command(const core::Composition& composition,
                                                                        std::string_view description,
                                                                        std::vector<core::PropertyValue> values,
                                                                        bool merge_without_timeout) const;

  std::vector<PropertyTarget> targets;

 private:
  void push(const core::Composition& composition, core::EntityId entity, std::string_view path);
};

tl::expected<void, PropertyEditError> apply_single_property(command::CommandHistory& history,
                                                            core::Composition& composition, core::EntityId layer,
                                                            std::string_view path, const core::PropertyValue& value,
                                                            bool merge_without_timeout);

tl::expected<void, PropertyEditError> apply_resolved_property(command::CommandHistory& history,
                                                              core::Composition& composition, core::EntityId layer,
                                                              std::string path, core::PropertyAddress address,
                                                              const core::PropertyValue& value,
                                                              bool merge_without_timeout);

}  // namespace quorble::ui::inspector
