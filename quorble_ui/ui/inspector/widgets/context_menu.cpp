#include "ui/inspector/widgets/context_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <spdlog/spdlog.h>

#include "ui/components/kit_icons.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"
#include "ui/toolkit/style.h"

namespace quorble::ui::inspector {

namespace {

ImVec4 menu_color(theme::Color32 c) { return toolkit::straight_alpha(c); }

std::string menu_row_text(const std::optional<std::uint32_t>& icon, const std::string& label) {
  return icon ? components::icons::icon_label_text(*icon, label) : label;
}

}  // namespace

ContextMenuStyle ContextMenuStyle::from_theme(const theme::AppTheme& theme) {
  ContextMenuStyle s;
  s.fill = theme.context_menu.background;
  s.hover_fill = theme.core.surface_hover;
  s.text_color = theme.core.text_primary;
  s.disabled_text_color = theme.core.text_muted;
  s.shortcut_color = theme.core.text_muted;
  s.row_height = theme.density.row_height;
  s.row_gap = theme.density.item_spacing.y;
  s.shortcut_size = theme.density.small_text_size;
  s.min_width = 160.0f;
  return s;
}

ContextMenuBuilder& ContextMenuBuilder::action(std::string label, std::optional<std::string> shortcut,
                                               std::optional<std::uint32_t> icon, bool enabled) {
  items.push_back(MenuItem{MenuAction{std::move(label), std::move(shortcut), icon, enabled}});
  return *this;
}
ContextMenuBuilder& ContextMenuBuilder::submenu(std::string label, std::vector<MenuItem> children,
                                                std::optional<std::uint32_t> icon) {
  items.push_back(MenuItem{MenuSubmenu{std::move(label), std::move(children), icon}});
  return *this;
}
ContextMenuBuilder& ContextMenuBuilder::separator() {
  items.push_back(MenuItem{MenuSeparator{}});
  return *this;
}
ContextMenuBuilder& ContextMenuBuilder::label(std::string text, bool strong) {
  items.push_back(MenuItem{MenuLabel{std::move(text), strong}});
  return *this;
}
ContextMenuBuilder& ContextMenuBuilder::item(MenuItem item) {
  items.push_back(std::move(item));
  return *this;
}

namespace {
// The menu's own id beside its owner's.
ImGuiID context_popup_id(const toolkit::WidgetResponse& owner) { return static_cast<ImGuiID>(owner.id) ^ 0x6d656e75u; }
}  // namespace

bool context_popup_active(const toolkit::WidgetResponse& owner) {
  return owner.secondary_clicked || ImGui::IsPopupOpen(context_popup_id(owner), ImGuiPopupFlags_None);
}

bool begin_context_popup(const toolkit::WidgetResponse& owner, float min_width, theme::Color32 fill) {
  const ImGuiID id = context_popup_id(owner);
  if (owner.secondary_clicked) ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
  if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) return false;
  ImGui::SetNextWindowSizeConstraints(ImVec2(min_width, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  ImGui::PushStyleColor(ImGuiCol_PopupBg, menu_color(fill));
  const bool open = ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleColor();
  return open;
}

void end_context_popup() { ImGui::EndPopup(); }

void close_context_menu() {
  ImGuiContext& g = *GImGui;
  if (g.BeginPopupStack.Size == 0) {
    spdlog::warn("context menu: no popup to close");
    return;
  }
  ImGui::CloseCurrentPopup();
}

std::optional<std::string> render_menu_item(toolkit::Context& ui, const MenuItem& item, const ContextMenuStyle& style) {
  if (const auto* action = std::get_if<MenuAction>(&item.kind)) {
    const theme::Color32 color = action->enabled ? style.text_color : style.disabled_text_color;
    const std::string text = menu_row_text(action->icon, action->label);
    ImGui::PushStyleColor(ImGuiCol_Text, menu_color(color));
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ButtonTextAlign, ImVec2(0.0f, 0.5f));
    ImGui::BeginDisabled(!action->enabled);
    const bool clicked = ImGui::Button(text.c_str(), ImVec2(style.min_width, style.row_height));
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    if (action->shortcut && !action->shortcut->empty()) {
      const ImVec2 min = ImGui::GetItemRectMin();
      const ImVec2 max = ImGui::GetItemRectMax();
      ImFont* font = ImGui::GetFont();
      const ImVec2 size = font->CalcTextSizeA(style.shortcut_size, FLT_MAX, 0.0f, action->shortcut->c_str());
      ImGui::GetWindowDrawList()->AddText(font, style.shortcut_size,
                                          ImVec2(max.x - 5.0f - size.x, (min.y + max.y - size.y) * 0.5f),
                                          ImGui::ColorConvertFloat4ToU32(menu_color(style.shortcut_color)),
                                          action->shortcut->c_str());
    }
    if (clicked && action->enabled) return action->label;
    return std::nullopt;
  }
  if (std::holds_alternative<MenuSeparator>(item.kind)) {
    ImGui::Dummy(ImVec2(0.0f, style.row_gap));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.0f, style.row_gap));
    return std::nullopt;
  }
  if (const auto* label = std::get_if<MenuLabel>(&item.kind)) {
    ImGui::Dummy(ImVec2(0.0f, style.row_gap));
    ImGui::PushStyleColor(ImGuiCol_Text, menu_color(label->strong ? style.text_color : style.disabled_text_color));
    ImGui::TextUnformatted(label->text.c_str());
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, style.row_gap));
    return std::nullopt;
  }
  const auto& sub = std::get<MenuSubmenu>(item.kind);
  const std::string text = menu_row_text(sub.icon, sub.label);
  std::optional<std::string> chosen;
  ImGui::PushStyleColor(ImGuiCol_Text, menu_color(style.text_color));
  ImGui::PushStyleColor(ImGuiCol_PopupBg, menu_color(style.fill));
  const bool open = ImGui::BeginMenu(text.c_str());
  ImGui::PopStyleColor(2);
  if (open) {
    ImGui::Dummy(ImVec2(style.min_width, 0.0f));
    for (std::size_t i = 0; i < sub.children.size(); ++i) {
      // Ids by position: items are rebuilt every frame, and rows with the
      // same label stay separate widgets.
      ImGui::PushID(static_cast<int>(i));
      chosen = render_menu_item(ui, sub.children[i], style);
      ImGui::PopID();
      if (chosen) {
        ImGui::CloseCurrentPopup();
        break;
      }
    }
    ImGui::EndMenu();
  }
  return chosen;
}

std::optional<std::string> ContextMenuBuilder::show_menu_contents(toolkit::Context& ui) && {
  const ContextMenuStyle s = style ? *style : ContextMenuStyle::from_theme(theme::theme(ui));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, menu_color(s.fill));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, menu_color(s.hover_fill));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, menu_color(s.hover_fill));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, s.row_gap));
  ImGui::Dummy(ImVec2(s.min_width, 0.0f));
  std::optional<std::string> chosen;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    auto c = render_menu_item(ui, items[i], s);
    ImGui::PopID();
    if (c) {
      chosen = std::move(c);
      close_context_menu();
    }
  }
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
  return chosen;
}

std::optional<std::string> ContextMenuBuilder::show(toolkit::Context& ui, const toolkit::WidgetResponse& owner) && {
  const ContextMenuStyle s = style ? *style : ContextMenuStyle::from_theme(theme::theme(ui));
  std::optional<std::string> chosen;
  show_context_popup(owner, s.min_width, s.fill, [&] { chosen = std::move(*this).show_menu_contents(ui); });
  return chosen;
}

}  // namespace quorble::ui::inspector
