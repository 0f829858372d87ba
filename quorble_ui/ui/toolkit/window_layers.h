#pragma once

// The toolkit's own windows on our layers. Dear ImGui keeps popups, modal
// popups, tooltips and floating windows itself; at the end of each frame the
// renderer registers every one that is shown, in ImGui's display order, so
// that the topmost layer at a point and the modal backdrop know them as they
// know the areas panels register. Windows kept behind everything (those that
// never come to the front on focus, such as a full-window host) are not
// registered: whoever draws them registers the areas they hold.

#include <cstdint>
#include <optional>

#include "ui/toolkit/layers.h"

struct ImGuiContext;

namespace quorble::ui::toolkit {

// Registers the shown windows of the toolkit context (which must have ended
// its frame, or be between its last widget and the end of it): tooltips on
// the tooltip order, popups (menus, combo lists, context menus) on the popup
// order, modal popups through `Layers::open_modal`, other floating windows on
// the middle order.
void register_toolkit_windows(Layers& layers, ImGuiContext* imgui);

// The layer the toolkit registers a window under: its root window's id with
// the order its kind gets. A widget drawn inside an ImGui popup asks for its
// layer with this while the popup is being built; nothing when no window is
// being built. A host window that never comes to the front gets the
// background order and is on the layers only where its host registers it.
std::optional<LayerId> current_window_layer();

}  // namespace quorble::ui::toolkit
