#pragma once

// The stored form of a layer's component stack (the "components" value of
// each layer in the project document): an array of one-key objects keyed
// by the entry's variant name ("Content", "LayerTransform", "DirectMask",
// "Effect", "MotionBlur") whose value is the component's own form.

#include "core/base/json_read.h"
#include "core/components/layer_component.h"

namespace quorble::core {

class JsonWriter;

// The first payload that fails to convert fails the whole stack.
JsonResult<Json> write_component_stack_json(const ComponentStack& stack);
// Appends exactly the text of that tree written through the writer (every
// object's keys in byte order), without building the tree for the layer
// transform and content entries. On an error the writer holds a partial
// value and must be dropped.
JsonResult<void> write_component_stack_json(JsonWriter& writer, const ComponentStack& stack);
// Entries in array order; the first failing element fails the whole read.
// Which entries the array holds, and in what order, is not checked.
JsonResult<ComponentStack> read_component_stack_json(const Json& value);

}  // namespace quorble::core
