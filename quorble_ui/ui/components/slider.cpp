#include "ui/components/slider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "ui/components/form.h"

namespace quorble::ui::components {

using toolkit::Rect;
using toolkit::WidgetResponse;

float slider_position(double value, double min, double max, bool logarithmic) {
  if (!std::isfinite(value) || !std::isfinite(min) || !std::isfinite(max) || min >= max) return 0.0f;
  double t;
  if (logarithmic && min > 0.0) {
    t = (std::log(std::max(value, min)) - std::log(min)) / (std::log(max) - std::log(min));
  } else {
    t = (value - min) / (max - min);
  }
  return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

float slider_value_at(float t, float min, float max, bool logarithmic) {
  if (logarithmic && min > 0.0f && min < max) {
    return std::exp(std::log(min) + t * (std::log(max) - std::log(min)));
  }
  return min + (max - min) * t;
}

float white_handle_radius(float height) { return std::clamp(height * 0.25f, 3.0f, 5.5f); }

void paint_white_handle(toolkit::Context& ui, const WidgetResponse& slider, float t) {
  const Rect& r = slider.rect;
  if (!toolkit::rect_visible(r)) return;
  const KitTheme k = kit_theme(ui);
  const float radius = white_handle_radius(r.max_y - r.min_y);
  const float cx = (1.0f - t) * (r.min_x + radius) + t * (r.max_x - radius);
  const float cy = (r.min_y + r.max_y) * 0.5f;
  Color32 fill = k.color.icon_active;
  if (!toolkit::ui_enabled()) {
    fill = dimmed(k.color.icon_active);
  } else if (slider.hovered) {
    fill = kWhite;
  }
  toolkit::paint_circle_filled(cx, cy, radius, fill);
}

namespace {

WidgetResponse slider_core(toolkit::Context& ui, double& v, double min, double max, float width, float height,
                           toolkit::Clamping clamping, bool logarithmic, double smallest, double step) {
  const WidgetId id = toolkit::next_auto_id();
  const Rect rect = toolkit::allocate_space(width, height);
  WidgetResponse r = toolkit::slider(ui, &v, min, max, rect, id, clamping, logarithmic, smallest, step);
  if (toolkit::rect_visible(rect)) {
    // The rail in the widget visuals of the state; the handle is the
    // caller's (`paint_white_handle`).
    const toolkit::Style st = ui.style();
    const toolkit::WidgetVisuals& look =
        r.is_pointer_button_down_on ? st.visuals.active : r.hovered ? st.visuals.hovered : st.visuals.inactive;
    const float cy = (rect.min_y + rect.max_y) * 0.5f;
    const float half = std::max(2.0f, (rect.max_y - rect.min_y) / 12.0f);
    toolkit::paint_rect_filled({rect.min_x, cy - half, rect.max_x, cy + half}, half, look.fill);
  }
  toolkit::record_widget_info(ui, {.id = id, .role = toolkit::WidgetRole::Slider, .enabled = r.enabled});
  return r;
}

}  // namespace

WidgetResponse slider_with_height(toolkit::Context& ui, float& value, float min, float max, float width, float height,
                                  toolkit::Clamping clamping, bool logarithmic) {
  double v = value;
  WidgetResponse r = slider_core(ui, v, min, max, width, height, clamping, logarithmic, 1e-6, 0.0);
  if (r.changed) value = static_cast<float>(v);
  return r;
}

WidgetResponse slider_with_height(toolkit::Context& ui, uint32_t& value, uint32_t min, uint32_t max, float width,
                                  float height, toolkit::Clamping clamping, bool logarithmic) {
  double v = value;
  WidgetResponse r = slider_core(ui, v, min, max, width, height, clamping, logarithmic, 1.0, 1.0);
  if (r.changed) value = static_cast<uint32_t>(std::clamp(std::round(v), 0.0, 4294967295.0));
  return r;
}

WidgetResponse toolbar_slider(toolkit::Context& ui, float& value, float min, float max, bool logarithmic,
                              float width) {
  const KitTheme k = kit_theme(ui);
  const float w = std::max(width, 48.0f);
  WidgetResponse r = toolkit::allocate_exact(w, 8.0f, toolkit::next_auto_id(), toolkit::Sense::ClickAndDrag);
  const Rect& rect = r.rect;
  const bool held = r.clicked || r.dragged || r.is_pointer_button_down_on;
  if (r.enabled && held && r.interact_pointer) {
    const float left = rect.min_x + 3.0f;
    const float right = rect.max_x - 3.0f;
    const float t = right > left ? std::clamp((r.interact_pointer->first - left) / (right - left), 0.0f, 1.0f) : 0.0f;
    const float v = slider_value_at(t, min, max, logarithmic);
    if (std::isfinite(v) && std::fabs(v - value) > FLT_EPSILON) {
      value = v;
      r.mark_changed();
    }
  }
  if (toolkit::rect_visible(rect)) {
    const float cy = (rect.min_y + rect.max_y) * 0.5f;
    const float cx = (rect.min_x + rect.max_x) * 0.5f;
    const float len = std::max(w - 6.0f, 1.0f);
    toolkit::paint_rect_filled({cx - len * 0.5f, cy - 1.0f, cx + len * 0.5f, cy + 1.0f}, 1.0f, k.color.border_strong);
    const float t = slider_position(value, min, max, logarithmic);
    const float kx = (1.0f - t) * (rect.min_x + 3.0f) + t * (rect.max_x - 3.0f);
    Color32 fill = (r.hovered || r.is_pointer_button_down_on) ? kWhite : k.color.icon_active;
    if (!r.enabled) fill = dimmed(k.color.icon_active);
    toolkit::paint_circle_filled(kx, cy, 3.0f, fill);
  }
  return r;
}

SliderWithValueLayout slider_with_value_layout(float available, float entry_width) {
  SliderWithValueLayout l;
  l.entry_width = entry_width;
  l.side_by_side = available >= entry_width + 56.0f + 4.0f;
  l.slider_length = l.side_by_side ? available - entry_width - 4.0f : available;
  return l;
}

WidgetResponse slider_with_value(toolkit::Context& ui, uint32_t& value, uint32_t min, uint32_t max) {
  const KitTheme k = kit_theme(ui);
  const float size = k.font_size_body;
  const float suffix = toolkit::measure_text(" MB", size).width;
  float widest = 0.0f;
  for (uint32_t n : {min, max, value}) widest = std::max(widest, toolkit::measure_text(std::to_string(n), size).width + suffix);
  const float padding = ui.style().spacing.button_padding_x;
  const float e = std::max(std::ceil(widest + 2.0f * padding), 72.0f);
  const float a = toolkit::available_width();
  const SliderWithValueLayout l = slider_with_value_layout(a, e);
  if (l.side_by_side) toolkit::begin_row(toolkit::next_auto_id(), k.control_height, 4.0f);
  WidgetResponse s = slider_with_height(ui, value, min, max, std::max(l.slider_length, 48.0f),
                                        std::max(k.control_height, 8.0f), toolkit::Clamping::Always, true);
  paint_white_handle(ui, s, slider_position(value, min, max, min > 0));
  double v = value;
  toolkit::DragValue d;
  d.value = &v;
  d.min = min;
  d.max = max;
  d.decimals = 0;
  d.suffix = " MB";
  WidgetResponse n = numeric_field(ui, d, e);
  if (n.changed) value = static_cast<uint32_t>(std::clamp(std::round(v), double(min), double(max)));
  if (l.side_by_side) toolkit::end_row();
  return s.united(n);
}

}  // namespace quorble::ui::components
