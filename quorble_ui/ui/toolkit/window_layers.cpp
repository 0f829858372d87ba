#include "ui/toolkit/window_layers.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace quorble::ui::toolkit {

namespace {

// What the window is registered as; nothing for windows left to their host.
std::optional<LayerOrder> order_of(const ImGuiWindow& window) {
  const ImGuiWindowFlags flags = window.Flags;
  if (flags & ImGuiWindowFlags_Tooltip) return LayerOrder::Tooltip;
  if (flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal)) return LayerOrder::Popup;
  if (flags & ImGuiWindowFlags_NoBringToFrontOnFocus) return std::nullopt;
  return LayerOrder::Middle;
}

}  // namespace

void register_toolkit_windows(Layers& layers, ImGuiContext* imgui) {
  if (!imgui) return;
  // Back to front: a popup opened later was brought to the front and is
  // registered after what it covers.
  for (ImGuiWindow* window : imgui->Windows) {
    if (!window->Active || window->Hidden) continue;
    // Child windows lie inside their root, which is registered itself.
    if (window->RootWindow != window) continue;
    const auto order = order_of(*window);
    if (!order) continue;
    const Rect area{window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x, window->Pos.y + window->Size.y};
    const LayerId layer{*order, window->ID};
    if (window->Flags & ImGuiWindowFlags_Modal) {
      layers.open_modal(layer, area);
    } else {
      layers.cover(layer, area);
    }
  }
}

std::optional<LayerId> current_window_layer() {
  if (!ImGui::GetCurrentContext()) return std::nullopt;
  const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
  if (!window) return std::nullopt;
  window = window->RootWindow;
  const auto order = order_of(*window);
  return LayerId{order.value_or(LayerOrder::Background), window->ID};
}

}  // namespace quorble::ui::toolkit
