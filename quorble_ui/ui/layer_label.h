#pragma once

// The label colour a layer is drawn with in the timeline and the viewport:
// its own label, else orange for a camera, else a colour by content kind.

#include "core/components/metadata.h"
#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}

namespace quorble::ui::layer_label {

core::LayerLabelColor effective_layer_label(const core::Composition& composition, core::EntityId layer);

}  // namespace quorble::ui::layer_label
