#pragma once

// Whether the pointer is over a region's (or a widget's) own layer, for
// widgets that must not react to a pointer that lies on a popup, a floating
// window or a modal's backdrop above them.

#include <optional>
#include <utility>

#include "ui/toolkit/context.h"

namespace quorble::ui::utils {

// The position the tests look at: the latest known pointer position; without
// one, where the primary button went down this frame; without that, where
// the press that is still held began. Nothing when none is known.
std::optional<std::pair<float, float>> ownership_position(const toolkit::Context& context);

// True when no position is known, or when the topmost layer at it is the
// region's own layer.
bool ui_owns_pointer(const toolkit::Context& context, toolkit::LayerId region);
// The same for the layer the widget was drawn on.
bool response_owns_pointer(const toolkit::Context& context, const toolkit::Response& response);

}  // namespace quorble::ui::utils
