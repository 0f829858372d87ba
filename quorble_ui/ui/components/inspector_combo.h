#pragma once

// The inspector's combo box: a value field with one line of text and a
// chevron, and a menu popup placed directly under it in which the caller
// lists the choices. The popup's open state lives in the toolkit under the
// field's id; the value, the items and the commit are the caller's.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

// The field width the choice and layer-picker rows pass, from the clip
// width and the theme.
float inspector_value_width(const KitTheme& k, float clip_width);
float inspector_value_width(toolkit::Context& ui);

// The items callback gets the popup's width and its height limit; it
// returns whether an item changed the caller's value in this frame.
using InspectorComboItems = std::function<bool(float width, std::optional<float> height_limit)>;

// None when the popup is closed in this frame; otherwise what the items
// returned.
std::optional<bool> show_inspector_combo_ex(toolkit::Context& ui, toolkit::WidgetId field_id, std::string_view text,
                                            float width, std::optional<float> popup_height_limit,
                                            const InspectorComboItems& items);
toolkit::WidgetId inspector_combo_popup_id(toolkit::WidgetId field_id);

// The geometry of one field, for painting and tests.
struct InspectorComboLayout {
  toolkit::Rect field;
  toolkit::Rect inner;
  toolkit::Rect label;
  toolkit::Rect text;
  float text_size = 0.0f;
  bool tooltip = false;
};
InspectorComboLayout inspector_combo_layout(const KitTheme& k, const toolkit::Rect& field, std::string_view text);

}  // namespace quorble::ui::components
