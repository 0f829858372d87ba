#include "ui/system/region.h"

#include <algorithm>

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace quorble::ui::system {

RegionRect RegionRect::intersect(const RegionRect& o) const noexcept {
  return {std::max(min_x, o.min_x), std::max(min_y, o.min_y), std::min(max_x, o.max_x), std::min(max_y, o.max_y)};
}

std::uint64_t keyboard_focus_widget(ImGuiContext* context) {
  if (!context) return 0;
  const ImGuiContext& g = *context;
  // Only a text field keeps the keyboard between frames here.
  if (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId) return g.ActiveId;
  return 0;
}

void clear_keyboard_focus(ImGuiContext* context) {
  if (!context || keyboard_focus_widget(context) == 0) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  ImGui::ClearActiveID();
  ImGui::SetCurrentContext(previous);
}

void give_keyboard_focus(ImGuiContext* context, std::uint64_t widget) {
  if (!context || widget == 0) return;
  ImGuiContext& g = *context;
  // An activation request for this pass: the field takes the keyboard when
  // it is drawn, keeping its text state when that is still its own.
  g.NavActivateInputId = static_cast<ImGuiID>(widget);
  g.NavActivateFlags = ImGuiActivateFlags_PreferInput | ImGuiActivateFlags_TryToPreserveState;
}

bool text_editor_has_focus(ImGuiContext* context) { return keyboard_focus_widget(context) != 0; }

bool toolkit_wants_keyboard(ImGuiContext* context) {
  if (!context) return false;
  return context->IO.WantCaptureKeyboard || context->IO.WantTextInput || keyboard_focus_widget(context) != 0;
}

ImGuiWindow* topmost_layer_at(ImGuiContext* context, float x, float y) {
  if (!context) return nullptr;
  ImGuiContext& g = *context;
  for (int i = g.Windows.Size - 1; i >= 0; --i) {
    ImGuiWindow* window = g.Windows[i];
    if (window->RootWindow != window || window->IsFallbackWindow) continue;
    if (!(window->Active || window->WasActive) || window->Hidden) continue;
    if (window->Flags & ImGuiWindowFlags_NoMouseInputs) continue;
    if (window->OuterRectClipped.Contains(ImVec2(x, y))) return window;
  }
  return nullptr;
}

bool region_owns_point(ImGuiContext* context, const UiRegion& region, float x, float y) {
  if (!region.window) return true;
  ImGuiWindow* top = topmost_layer_at(context, x, y);
  return top != nullptr && top == region.window->RootWindow;
}

bool any_popup_open(ImGuiContext* context) { return context && context->OpenPopupStack.Size > 0; }

bool key_down(ImGuiContext* context, int scan_code) {
  if (!context || scan_code < 0 || scan_code >= IM_ARRAYSIZE(context->IO.KeysDown)) return false;
  return context->IO.KeysDown[scan_code];
}

bool key_pressed(ImGuiContext* context, int scan_code) {
  return key_down(context, scan_code) && context->IO.KeysDownDuration[scan_code] == 0.0f;
}

int escape_scan_code() { return SDL_SCANCODE_ESCAPE; }
int space_scan_code() { return SDL_SCANCODE_SPACE; }

std::uint64_t pass_number(ImGuiContext* context) {
  return context ? static_cast<std::uint64_t>(context->FrameCount) : 0;
}

}  // namespace quorble::ui::system
