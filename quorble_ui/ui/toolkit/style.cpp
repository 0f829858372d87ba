#include "ui/toolkit/style.h"

#include <imgui.h>

#include <algorithm>

namespace quorble::ui::toolkit {

ImVec4 straight_alpha(Color32 c) {
  if (c.a == 0) return ImVec4(0.0f, 0.0f, 0.0f, 0.0f);
  const auto un = [&](uint8_t channel) {
    return std::min(1.0f, static_cast<float>(channel) / static_cast<float>(c.a));
  };
  return ImVec4(un(c.r), un(c.g), un(c.b), static_cast<float>(c.a) / 255.0f);
}

void install_style(const Style& s, ImGuiContext* context) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  ImGuiStyle& st = ImGui::GetStyle();
  const Visuals& v = s.visuals;
  ImVec4* c = st.Colors;
  c[ImGuiCol_WindowBg] = straight_alpha(v.window_fill);
  c[ImGuiCol_ChildBg] = straight_alpha(v.panel_fill);
  c[ImGuiCol_PopupBg] = straight_alpha(v.window_fill);
  c[ImGuiCol_MenuBarBg] = straight_alpha(v.panel_fill);
  c[ImGuiCol_FrameBg] = straight_alpha(v.text_edit_bg);
  c[ImGuiCol_FrameBgHovered] = straight_alpha(v.hovered.fill);
  c[ImGuiCol_FrameBgActive] = straight_alpha(v.active.fill);
  c[ImGuiCol_Button] = straight_alpha(v.inactive.weak_fill);
  c[ImGuiCol_ButtonHovered] = straight_alpha(v.hovered.weak_fill);
  c[ImGuiCol_ButtonActive] = straight_alpha(v.active.weak_fill);
  c[ImGuiCol_Header] = straight_alpha(v.open.fill);
  c[ImGuiCol_HeaderHovered] = straight_alpha(v.hovered.fill);
  c[ImGuiCol_HeaderActive] = straight_alpha(v.active.fill);
  c[ImGuiCol_Text] = straight_alpha(v.inactive.foreground_stroke.color);
  c[ImGuiCol_TextDisabled] = straight_alpha(v.noninteractive.foreground_stroke.color);
  c[ImGuiCol_Border] = straight_alpha(v.inactive.background_stroke.color);
  c[ImGuiCol_Separator] = straight_alpha(v.noninteractive.background_stroke.color);
  c[ImGuiCol_ScrollbarBg] = straight_alpha(v.extreme_bg);
  c[ImGuiCol_ScrollbarGrab] = straight_alpha(v.inactive.fill);
  c[ImGuiCol_ScrollbarGrabHovered] = straight_alpha(v.hovered.fill);
  c[ImGuiCol_ScrollbarGrabActive] = straight_alpha(v.active.fill);
  c[ImGuiCol_SliderGrab] = straight_alpha(v.inactive.foreground_stroke.color);
  c[ImGuiCol_SliderGrabActive] = straight_alpha(v.active.foreground_stroke.color);
  c[ImGuiCol_CheckMark] = straight_alpha(v.inactive.foreground_stroke.color);
  c[ImGuiCol_TableRowBgAlt] = straight_alpha(v.faint_bg);
  c[ImGuiCol_TextSelectedBg] = straight_alpha(v.selection_fill);
  c[ImGuiCol_NavHighlight] = straight_alpha(v.selection_stroke.color);
  st.WindowRounding = v.window_corner_radius;
  st.PopupRounding = v.menu_corner_radius;
  st.ChildRounding = v.window_corner_radius;
  st.FrameRounding = v.inactive.corner_radius;
  st.GrabRounding = v.handle_shape == HandleShape::Circle ? 100.0f : v.inactive.corner_radius;
  st.ScrollbarRounding = v.inactive.corner_radius;
  st.FrameBorderSize = 0.0f;
  st.ItemSpacing = ImVec2(s.spacing.item_spacing_x, s.spacing.item_spacing_y);
  st.FramePadding = ImVec2(s.spacing.button_padding_x, s.spacing.button_padding_y);
  st.IndentSpacing = s.spacing.indent;
  st.ScrollbarSize = s.spacing.scroll.bar_width;
  st.GrabMinSize = s.spacing.scroll.handle_min_length;
  ImGui::SetCurrentContext(previous);
}

}  // namespace quorble::ui::toolkit
