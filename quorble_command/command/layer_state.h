#pragma once

// The raw component stack of one layer (unresolved: keyframes, expressions
// and direct-mask paths as stored), recorded before an edit and put back
// whole by its undo. An undo then removes exactly what the edit added (a
// content, a transform, an effect) and never keeps a baked copy of what it
// replaced.

#include <optional>

#include "core/components/layer_component.h"
#include "core/components/metadata.h"
#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}

namespace quorble::command {

struct LayerStackRecord {
  // None when the layer had no stack.
  std::optional<core::ComponentStack> stack;
  // The settings, which mirror the mask and blend effects.
  std::optional<core::LayerMetadata> metadata;
};

// None when the id names no live layer.
std::optional<LayerStackRecord> record_layer_stack(const core::Composition& composition,
                                                   core::EntityId layer);

// Puts the recorded stack back (or removes the stack the layer gained) and
// records the change for caches and versions. A layer that is gone is left
// alone.
void restore_layer_stack(core::Composition& composition, core::EntityId layer,
                         const LayerStackRecord& record);

// A copy of the first recorded component of that kind, if any.
std::optional<core::LayerComponent> first_component_of_kind(const LayerStackRecord& record,
                                                            core::LayerComponentKind kind);

}  // namespace quorble::command
