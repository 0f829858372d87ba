#pragma once

// The kit's sliders: the sized slider core (pointer over the whole width,
// no handle of its own), the house white handle painted over it, a slim
// toolbar slider, and a megabyte slider with a numeric entry beside it.

#include <cstdint>

#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

// The value's place in its range, 0 to 1 (0 for an empty or reversed range
// or a value that is not finite).
float slider_position(double value, double min, double max, bool logarithmic);
// The value at a place, in single precision.
float slider_value_at(float t, float min, float max, bool logarithmic);

// The handle's radius for a slider rectangle height.
float white_handle_radius(float height);
void paint_white_handle(toolkit::Context& ui, const toolkit::WidgetResponse& slider, float t);

toolkit::WidgetResponse slider_with_height(toolkit::Context& ui, float& value, float min, float max, float width,
                                           float height, toolkit::Clamping clamping, bool logarithmic);
toolkit::WidgetResponse slider_with_height(toolkit::Context& ui, uint32_t& value, uint32_t min, uint32_t max,
                                           float width, float height, toolkit::Clamping clamping, bool logarithmic);
toolkit::WidgetResponse toolbar_slider(toolkit::Context& ui, float& value, float min, float max, bool logarithmic,
                                       float width);

// The layout of `slider_with_value` for an available width.
struct SliderWithValueLayout {
  float entry_width = 72.0f;
  bool side_by_side = true;
  float slider_length = 0.0f;
};
SliderWithValueLayout slider_with_value_layout(float available, float entry_width);
toolkit::WidgetResponse slider_with_value(toolkit::Context& ui, uint32_t& value, uint32_t min, uint32_t max);

}  // namespace quorble::ui::components
