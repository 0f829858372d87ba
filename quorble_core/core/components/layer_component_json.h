#pragma once

// The stored form of a layer's component stack (the "components" value of
// each layer in the project document): an array of one-key objects keyed
// by the entry's variant name ("Content", "LayerTransform", "DirectMask",
// "Effect", "MotionBlur") whose value is the component's own form.

#include "core/base/json_read.h"
#include "core/components/layer_component.h"

namespace quorble::core {

// The first payload that fails to convert fails the whole stack.
JsonResult<Json> write_component_stack_json(const ComponentStack& stack);
// Entries in array order; the first failing element fails the whole read.
// Which entries the array holds, and in what order, is not checked.
JsonResult<ComponentStack> read_component_stack_json(const Json& value);

}  // namespace quorble::core
