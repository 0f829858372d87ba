#pragma once

// Which component of a layer's stack claims a property name: the first, in
// stack order, that the name resolves for (scope names "Content",
// "LayerTransform", "DirectMask", the effect's type name, "MotionBlur";
// direct masks and effects also by per-type number) and that passes the
// caller's claim test. Names carrying a transform prefix go only to the
// component that prefix means.

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/base/function_ref.h"
#include "core/components/layer_component.h"
#include "core/composition/version_tracker.h"

namespace quorble::core {

struct StackClaim {
  std::size_t index = 0;
  std::string_view field;  // a slice of the name
};

// The layer version an edit of this component's properties raises: blend and
// mask effects change how the layer composites, so they count as layer edits.
LocalVersionKind version_kind_of(const LayerComponent& component);

// The name a component answers to in property texts.
std::string_view component_scope_name(const LayerComponent& component);

std::optional<StackClaim> scan_component_stack(
    const ComponentStack& stack, std::string_view name,
    FunctionRef<bool(const LayerComponent&, std::string_view field)> claims);

}  // namespace quorble::core
