#pragma once

// Building blocks of panels, palettes and small dialogs: a header row, a
// description, a search field with a clear button, an empty state, a
// checklist row, a key/value row, keyboard navigation of a list and the
// list row of the palettes. They keep no state; the caller owns every value.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/components/kit_icons.h"
#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

struct ListRowContent {
  std::string_view title;
  std::optional<std::string_view> secondary;
  std::optional<std::string_view> trailing;
  uint32_t icon = icons::kNone;
};

void panel_header(toolkit::Context& ui, std::string_view title, std::optional<std::string_view> subtitle,
                  const std::function<void()>& right);
toolkit::WidgetResponse description(toolkit::Context& ui, std::string_view text);

struct SearchFieldResponse {
  toolkit::WidgetResponse response;
  bool cleared = false;
};
// The id of the search field made with `salt`, for toolkit::request_text_focus.
toolkit::WidgetId search_field_id(std::string_view salt);
SearchFieldResponse search_field(toolkit::Context& ui, std::string_view salt, std::string& query,
                                 std::string_view hint, std::string_view clear_tooltip);
bool empty_state(toolkit::Context& ui, uint32_t icon, std::string_view title, std::string_view body,
                 std::optional<std::string_view> action);
toolkit::WidgetResponse checklist_row(toolkit::Context& ui, bool& checked, std::string_view title,
                                      std::optional<std::string_view> detail, std::optional<std::string_view> trailing,
                                      bool enabled);
void key_value_row(toolkit::Context& ui, std::string_view key, std::string_view value, std::optional<Color32> color);

struct ListNavigation {
  bool moved = false;
  bool activate = false;
};
ListNavigation list_navigation(toolkit::Context& ui, const toolkit::WidgetResponse& focus_owner, size_t count,
                               size_t& selected);
// The description a list row gives the accessibility tree and its tooltip.
std::string list_row_description(const ListRowContent& content);
toolkit::WidgetResponse list_row(toolkit::Context& ui, const ListRowContent& content, bool selected,
                                 bool interactive);

}  // namespace quorble::ui::components
