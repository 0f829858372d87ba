#pragma once

// The path-stack property a stack entry holds under the field "paths": a
// shape or path content, a direct mask, or an effect of the direct-mask
// kind. Other entries have none, even when they know a field of that name.

#include "core/property/property.h"
#include "core/types/path.h"

namespace quorble::core {

class LayerComponent;

const Property<PathStack>* paths_property_of(const LayerComponent& component) noexcept;
Property<PathStack>* paths_property_of(LayerComponent& component) noexcept;

}  // namespace quorble::core
