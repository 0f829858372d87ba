#pragma once

// Property paths as scripts and the inspector write them ("Blur[2].radius.x",
// "LayerTransform.position_x", a content field, older display names) turned
// into the descriptor of the property they name, script paths put in their
// canonical form, and new values checked against the descriptor.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "api/component_descriptors/property_descriptor.h"
#include "core/component/property_value.h"
#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}

namespace quorble::api::component_descriptors {

struct NonFinite {
  friend bool operator==(const NonFinite&, const NonFinite&) = default;
};
struct BooleanExpected {
  friend bool operator==(const BooleanExpected&, const BooleanExpected&) = default;
};
struct OutsideInclusiveRange {
  float min = 0.0f;
  float max = 0.0f;
  friend bool operator==(const OutsideInclusiveRange&, const OutsideInclusiveRange&) = default;
};
struct OutsideIntegerRange {
  double min = 0.0;
  double max = 0.0;
  friend bool operator==(const OutsideIntegerRange&, const OutsideIntegerRange&) = default;
};
struct InvalidChoiceIndex {
  std::uint64_t count = 0;
  friend bool operator==(const InvalidChoiceIndex&, const InvalidChoiceIndex&) = default;
};
struct UnknownProperty {
  friend bool operator==(const UnknownProperty&, const UnknownProperty&) = default;
};
using PropertyValidationError =
    std::variant<NonFinite, BooleanExpected, OutsideInclusiveRange, OutsideIntegerRange, InvalidChoiceIndex,
                 UnknownProperty>;

// "OutsideInclusiveRange { min: 0.0, max: 3.4028235e38 }", "NonFinite", ...
std::string validation_error_debug_text(const PropertyValidationError& error);

struct ComponentPropertyValidationFailure {
  // The path exactly as the caller passed it.
  std::string property_path;
  PropertyValidationError reason;

  // "invalid value for property '<path>': <reason's debug text>".
  std::string display_text() const;
  // "ComponentPropertyValidationFailure { property_path: \"<path>\", reason: ... }".
  std::string debug_text() const;
  friend bool operator==(const ComponentPropertyValidationFailure&, const ComponentPropertyValidationFailure&) =
      default;
};

// The catalogue's descriptor of the property a path names on a layer, or
// nothing.
const PropertyDescriptor* component_property_descriptor(const core::Composition& composition, core::EntityId layer,
                                                        std::string_view path);

struct ResolvedAutomationPropertyPath {
  // The component written as its id ("blur[2].radius.x").
  std::string canonical_path;
  // The component written as its type name ("Blur[2].radius.x").
  std::string type_path;
  bool changed = false;
  friend bool operator==(const ResolvedAutomationPropertyPath&, const ResolvedAutomationPropertyPath&) = default;
};

// Canonicalises a script path of an effect or content property; paths of
// other components pass through unchanged. Fails with UnknownProperty for an
// unknown property of a known component, or a content path on a layer
// without content.
tl::expected<ResolvedAutomationPropertyPath, ComponentPropertyValidationFailure> resolve_automation_property_path(
    const core::Composition& composition, core::EntityId layer, std::string_view path);

// Every non-finite number is refused first, whatever the path; then the
// value is checked against the constraint of the property's descriptor
// (paths no descriptor knows are accepted). Changes nothing.
tl::expected<void, ComponentPropertyValidationFailure> validate_component_property_value(
    const core::Composition& composition, core::EntityId layer, std::string_view path,
    const core::PropertyValue& value);

}  // namespace quorble::api::component_descriptors
