#pragma once

// The property grid: every inspector row is a keyframe slot, a pickwhip
// slot, a name column of shared width with a draggable divider, then the
// value controls. The slots are reserved per row container and frame; the
// name column's width is one entry shared by every grid; the latest label
// cell is handed to the caller for its context menu. The value side gives
// every numeric, slider and text control the same field frame, size and
// focus rules, and links it to the row's label for the accessibility tree.

#include <optional>
#include <string>
#include <string_view>

#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

using toolkit::Context;
using toolkit::Rect;
using toolkit::WidgetId;
using toolkit::WidgetResponse;

struct PropertyRowSlots {
  uint64_t label_pass = 0;
  std::optional<WidgetId> label_id;
  uint64_t frame_number = 0;
  WidgetResponse keyframe_slot;
  bool claimed = false;
  bool keyframe_slot_taken = false;
};

inline constexpr float kMinLabelColumnScale = 72.0f;
inline constexpr float kMaxLabelColumnScale = 220.0f;

Rect begin_property_row_with_pickwhip(Context& ui);
void ensure_property_row_slots(Context& ui);
void store_property_row_slots(Context& ui, const WidgetResponse& keyframe_slot, bool claimed);
std::optional<WidgetResponse> property_keyframe_slot(Context& ui);
std::optional<PropertyRowSlots> property_row_slots(const Context& ui, WidgetId container);
// The name column's default width for a clip width (no stored width).
float default_label_column_width(float clip_width, float font_size_body, float label_width);
float property_label_width(Context& ui);
WidgetResponse draw_property_name_divider(Context& ui, const Rect& label_cell);
WidgetResponse draw_property_label(Context& ui, bool selected, std::string_view text);
WidgetResponse draw_property_text(Context& ui, std::string_view text);
void paint_left_centered_text(Context& ui, const Rect& rect, std::string_view text, Color32 color);
void store_property_label(Context& ui, const WidgetResponse& label);
WidgetResponse label_property_control(Context& ui, WidgetResponse control);
std::optional<WidgetResponse> take_last_property_label_response(Context& ui);

// Value controls.
void paint_value_field_rect(Context& ui, const Rect& rect, bool hovered, bool focused);
float numeric_field_width(const KitTheme& t);
WidgetResponse add_drag_value(Context& ui, toolkit::DragValue& control);
WidgetResponse add_axis_drag_value(Context& ui, toolkit::DragValue& control, std::string_view axis);
WidgetResponse draw_axis_label(Context& ui, bool selected, std::string_view axis);
// The grid slider's width for a clip width.
float grid_slider_width(const KitTheme& t, float clip_width);
WidgetResponse add_slider(Context& ui, float& value, float min, float max);
WidgetResponse add_text_edit_singleline(Context& ui, std::string& text, float desired_width);
void surrender_text_focus_on_external_click(Context& ui, const WidgetResponse& field);

// Whether this frame's input holds an edit of a focused number: typed text,
// cut, paste, wheel, an accessibility action, or Arrow Up/Down, Backspace
// or Delete.
bool frame_has_edit_input(Context& ui);

}  // namespace quorble::ui::components
