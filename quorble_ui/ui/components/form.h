#pragma once

// Form fields and rows: the input look, the text, numeric and drop-down
// fields, the section label, a label/control row that stacks on narrow
// panels, a row whose label column can be widened by dragging, and the rule
// that shrinks control text until it fits.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/components/kit_theme.h"
#include "ui/components/property_grid.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

inline constexpr float kTextFieldMinWidth = 60.0f;
inline constexpr float kNumericFieldMinWidth = 72.0f;
inline constexpr float kComboFieldMinWidth = 80.0f;
inline constexpr float kResizableColumnMin = 88.0f;
inline constexpr float kResizableColumnMax = 220.0f;

// Width of a field for a requested width (NaN gives the minimum).
float field_width(float requested, float minimum);

// Runs `contents` with the input look (input fills and outlines).
void with_input_visuals(Context& ui, const std::function<void()>& contents);
// The input look over a style record.
void apply_input_visuals(const KitTheme& k, toolkit::Style& style);

WidgetResponse text_field(Context& ui, std::string& text, float width);
WidgetResponse numeric_field(Context& ui, toolkit::DragValue& control, float width);

struct ComboFieldResponse {
  WidgetResponse response;
  std::optional<bool> inner;
};
ComboFieldResponse combo_field(Context& ui, std::string_view salt, float width, std::string_view selected,
                               const std::function<bool()>& options);

void section_label(Context& ui, std::string_view caption);

// Whether a field row stacks its label above its control.
bool field_row_stacks(float available_width, float scale);
float field_row_auto_label_width(float available_width);
void field_row(Context& ui, std::string_view label, bool auto_label_width, const std::function<void()>& contents);

float resizable_field_column_width(const Context& ui, toolkit::MemoryKey column, float default_width);

struct ResizableFieldRowResponse {
  WidgetResponse label;
  WidgetResponse handle;
};
ResizableFieldRowResponse resizable_field_row(Context& ui, std::string_view label, float width, float max_width,
                                              Color32 label_color, Color32 active_handle, Color32 idle_handle,
                                              WidgetId handle_id, toolkit::MemoryKey drag_start,
                                              toolkit::MemoryKey column, const std::function<void()>& contents);

float fitted_control_text_size(std::string_view text, float preferred, float smallest, float max_width,
                               float max_height);

struct PropertyRowResponse {
  WidgetResponse label;
};
PropertyRowResponse property_row(Context& ui, uint8_t label_flag, std::string_view label,
                                 const std::function<void()>& contents);

}  // namespace quorble::ui::components
