#pragma once

// Declarative pop-up context menus: the caller lists actions (with an
// optional icon and shortcut text), submenus, separators and header labels
// every frame, hands the builder the owning widget's response and gets back
// the label of the action chosen this frame. The open state is the
// toolkit's, kept per owning widget.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/theme/color.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::theme {
struct AppTheme;
}

namespace quorble::ui::inspector {

struct MenuItem;

struct MenuAction {
  std::string label;
  std::optional<std::string> shortcut;
  std::optional<std::uint32_t> icon;
  bool enabled = true;
};
struct MenuSubmenu {
  std::string label;
  std::vector<MenuItem> children;
  std::optional<std::uint32_t> icon;
};
struct MenuSeparator {};
struct MenuLabel {
  std::string text;
  bool strong = false;
};

struct MenuItem {
  std::variant<MenuAction, MenuSubmenu, MenuSeparator, MenuLabel> kind;
};

struct ContextMenuStyle {
  theme::Color32 fill;
  theme::Color32 hover_fill;
  theme::Color32 text_color;
  theme::Color32 disabled_text_color;
  theme::Color32 shortcut_color;
  float row_height = 24.0f;
  float row_gap = 2.0f;
  float min_width = 160.0f;
  float shortcut_size = 11.5f;

  static ContextMenuStyle from_theme(const theme::AppTheme& theme);
};

class ContextMenuBuilder {
 public:
  ContextMenuBuilder& action(std::string label, std::optional<std::string> shortcut = std::nullopt,
                             std::optional<std::uint32_t> icon = std::nullopt, bool enabled = true);
  ContextMenuBuilder& submenu(std::string label, std::vector<MenuItem> children,
                              std::optional<std::uint32_t> icon = std::nullopt);
  ContextMenuBuilder& separator();
  ContextMenuBuilder& label(std::string text, bool strong = false);
  ContextMenuBuilder& item(MenuItem item);

  // Opens on a secondary click of the owner; draws nothing and reports
  // none while closed.
  std::optional<std::string> show(toolkit::Context& ui, const toolkit::WidgetResponse& owner) &&;
  // Draws every item of an open menu and closes the whole menu on a choice.
  std::optional<std::string> show_menu_contents(toolkit::Context& ui) &&;

  std::vector<MenuItem> items;
  std::optional<ContextMenuStyle> style;
};

std::optional<std::string> render_menu_item(toolkit::Context& ui, const MenuItem& item, const ContextMenuStyle& style);

// The toolkit's context menu of `owner` (opened by its secondary click):
// `contents` runs while it is open. Returns whether it was open.
template <class F>
bool show_context_popup(const toolkit::WidgetResponse& owner, float min_width, theme::Color32 fill, F&& contents);

bool begin_context_popup(const toolkit::WidgetResponse& owner, float min_width, theme::Color32 fill);
// Whether `owner`'s menu opens or is open this frame: a menu whose contents
// cost a look-up asks this first, so closed menus cost nothing per frame.
bool context_popup_active(const toolkit::WidgetResponse& owner);
void end_context_popup();

template <class F>
bool show_context_popup(const toolkit::WidgetResponse& owner, float min_width, theme::Color32 fill, F&& contents) {
  if (!begin_context_popup(owner, min_width, fill)) return false;
  std::forward<F>(contents)();
  end_context_popup();
  return true;
}

// Closes the innermost open popup and the menus it belongs to.
void close_context_menu();

}  // namespace quorble::ui::inspector
