#include "ui/components/form.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace quorble::ui::components {

float field_width(float requested, float minimum) {
  return std::isnan(requested) ? minimum : std::max(requested, minimum);
}

void apply_input_visuals(const KitTheme& k, toolkit::Style& style) {
  toolkit::Visuals& v = style.visuals;
  v.text_edit_bg = k.color.input_bg;
  const auto set = [&](toolkit::WidgetVisuals& w, Color32 fill, Color32 outline) {
    w.fill = fill;
    w.weak_fill = fill;
    w.background_stroke = {1.0f, outline};
    w.foreground_stroke = {1.0f, k.color.text_primary};
  };
  set(v.inactive, k.color.input_bg, k.color.input_stroke);
  set(v.hovered, k.color.input_bg_hovered, k.color.input_stroke_focused);
  set(v.active, k.color.input_bg_hovered, k.color.input_stroke_focused);
  set(v.open, k.color.input_bg_hovered, k.color.input_stroke_focused);
}

void with_input_visuals(Context& ui, const std::function<void()>& contents) {
  const toolkit::Style saved = ui.style();
  const KitTheme k = kit_theme(ui);
  ui.update_style([&](toolkit::Style& s) { apply_input_visuals(k, s); });
  contents();
  ui.update_style([&](toolkit::Style& s) { s = saved; });
}

namespace {

// The field frame in the current visuals: resting, or emphasised while
// hovered, pressed or focused.
void paint_input_frame(Context& ui, const Rect& r, bool emphasised) {
  const toolkit::Style st = ui.style();
  const toolkit::WidgetVisuals& w = emphasised ? st.visuals.hovered : st.visuals.inactive;
  toolkit::paint_rect_filled(r, w.corner_radius, w.fill);
  toolkit::paint_rect_stroke(r, w.corner_radius, w.background_stroke.width, w.background_stroke.color);
}

}  // namespace

WidgetResponse text_field(Context& ui, std::string& text, float width) {
  const KitTheme k = kit_theme(ui);
  WidgetResponse out;
  toolkit::push_scope(toolkit::next_auto_id());
  with_input_visuals(ui, [&] {
    const Rect rect = toolkit::allocate_space(field_width(width, kTextFieldMinWidth), k.control_height);
    const WidgetId id = toolkit::child_id(toolkit::current_scope_id(), 1);
    const bool active = ImGui::GetActiveID() == static_cast<ImGuiID>(toolkit::salt_id(id, "##edit"));
    const WidgetResponse bg = toolkit::interact(rect, toolkit::child_id(id, 2), toolkit::Sense::Hover);
    if (toolkit::rect_visible(rect)) paint_input_frame(ui, rect, bg.hovered || active);
    out = toolkit::text_edit(ui, text, rect, id, {.margin_left = 4.0f, .margin_right = 4.0f});
    out.rect = rect;
  });
  toolkit::pop_scope();
  return out;
}

WidgetResponse numeric_field(Context& ui, toolkit::DragValue& control, float width) {
  const KitTheme k = kit_theme(ui);
  WidgetResponse out;
  toolkit::push_scope(toolkit::next_auto_id());
  with_input_visuals(ui, [&] {
    const Rect rect = toolkit::allocate_space(field_width(width, kNumericFieldMinWidth), k.control_height);
    const WidgetId id = toolkit::child_id(toolkit::current_scope_id(), 1);
    const WidgetResponse bg = toolkit::interact(rect, toolkit::child_id(id, 2), toolkit::Sense::Hover);
    const bool typing = toolkit::drag_value_typing(id);
    if (toolkit::rect_visible(rect)) paint_input_frame(ui, rect, bg.hovered || typing);
    out = toolkit::drag_value(ui, control, rect, id);
  });
  toolkit::pop_scope();
  return out;
}

ComboFieldResponse combo_field(Context& ui, std::string_view salt, float width, std::string_view selected,
                               const std::function<bool()>& options) {
  const KitTheme k = kit_theme(ui);
  ComboFieldResponse out;
  with_input_visuals(ui, [&] {
    const WidgetId id = toolkit::salt_id(toolkit::current_scope_id(), salt);
    const WidgetId popup = toolkit::child_id(id, 0x706f707570ULL);
    const Rect rect = toolkit::allocate_space(field_width(width, kComboFieldMinWidth), k.control_height);
    out.response = toolkit::interact(rect, id, toolkit::Sense::Click);
    const bool open = toolkit::is_popup_open(popup);
    if (toolkit::rect_visible(rect)) {
      paint_input_frame(ui, rect, out.response.hovered || open);
      const float size = k.font_size_body;
      const std::string shown = toolkit::elide_text(selected, size, rect.max_x - rect.min_x - 24.0f);
      const float th = toolkit::measure_text(shown, size).height;
      toolkit::paint_text(rect.min_x + 4.0f, (rect.min_y + rect.max_y - th) * 0.5f, shown, size, k.color.text_primary,
                          toolkit::clip_rect());
      const float x = rect.max_x - 9.0f;
      const float c = (rect.min_y + rect.max_y) * 0.5f;
      toolkit::paint_line(x - 3.0f, c - 1.5f, x, c + 1.5f, 1.4f, k.color.text_primary);
      toolkit::paint_line(x, c + 1.5f, x + 3.0f, c - 1.5f, 1.4f, k.color.text_primary);
    }
    if (out.response.clicked) {
      if (open) {
        toolkit::close_popup(popup);
      } else {
        toolkit::open_popup(popup);
      }
    }
    if (toolkit::begin_anchored_popup(popup, rect.min_x, rect.max_y + 1.0f, rect.max_x - rect.min_x)) {
      out.inner = options();
      // Escape closes the innermost popup only; the press is used up.
      if (toolkit::count_key_presses(ui, 0x1B, true, true) > 0) toolkit::close_popup(popup);
      toolkit::end_popup();
    }
    toolkit::record_widget_info(ui, {.id = id,
                                     .role = toolkit::WidgetRole::ComboBox,
                                     .label = std::string(selected),
                                     .enabled = out.response.enabled});
  });
  return out;
}

void section_label(Context& ui, std::string_view caption) {
  const KitTheme k = kit_theme(ui);
  toolkit::begin_row(toolkit::next_auto_id(), ui.style().spacing.interact_size_y, ui.style().spacing.item_spacing_x);
  // Bold: the text drawn twice, a hair apart.
  const WidgetResponse l = toolkit::label(caption, k.font_size_body, k.color.section_header_text, toolkit::next_auto_id());
  if (toolkit::rect_visible(l.rect))
    toolkit::paint_text(l.rect.min_x + 0.5f, l.rect.min_y, caption, k.font_size_body, k.color.section_header_text,
                        toolkit::clip_rect());
  const float rest = toolkit::available_width();
  if (rest > 8.0f) {
    const WidgetResponse strip =
        toolkit::allocate_exact(rest, k.control_height, toolkit::next_auto_id(), toolkit::Sense::Hover);
    const float cy = (strip.rect.min_y + strip.rect.max_y) * 0.5f;
    toolkit::paint_line(strip.rect.min_x, cy, strip.rect.max_x, cy, 1.0f, k.color.divider_subtle);
  }
  toolkit::end_row();
  toolkit::add_space(2.0f);
}

bool field_row_stacks(float available_width, float scale) { return available_width < 300.0f * scale; }

float field_row_auto_label_width(float available_width) { return std::clamp(available_width * 0.36f, 116.0f, 180.0f); }

void field_row(Context& ui, std::string_view label, bool auto_label_width, const std::function<void()>& contents) {
  const KitTheme k = kit_theme(ui);
  const float w = toolkit::available_width();
  if (field_row_stacks(w, k.scale())) {
    toolkit::push_scope(toolkit::next_auto_id());
    toolkit::label(label, k.font_size_body, k.color.text_secondary, toolkit::next_auto_id());
    contents();
    toolkit::pop_scope();
    return;
  }
  toolkit::begin_row(toolkit::next_auto_id(), ui.style().spacing.interact_size_y, ui.style().spacing.item_spacing_x);
  const float column = auto_label_width ? field_row_auto_label_width(w) : k.label_width;
  toolkit::label_exact(label, column, k.control_height, k.font_size_body, k.color.text_secondary,
                       toolkit::next_auto_id());
  contents();
  toolkit::end_row();
}

float resizable_field_column_width(const Context& ui, toolkit::MemoryKey column, float default_width) {
  const float w = ui.get<float>(column).value_or(default_width);
  return std::clamp(w, kResizableColumnMin, kResizableColumnMax);
}

ResizableFieldRowResponse resizable_field_row(Context& ui, std::string_view label, float width, float max_width,
                                              Color32 label_color, Color32 active_handle, Color32 idle_handle,
                                              WidgetId handle_id, toolkit::MemoryKey drag_start,
                                              toolkit::MemoryKey column, const std::function<void()>& contents) {
  const KitTheme k = kit_theme(ui);
  ResizableFieldRowResponse out;
  toolkit::begin_row(toolkit::next_auto_id(), ui.style().spacing.interact_size_y, 8.0f);
  out.label = toolkit::label_exact(label, width, k.control_height, k.font_size_body, label_color,
                                   toolkit::next_auto_id());
  const Rect& cell = out.label.rect;
  const Rect clip = toolkit::clip_rect();
  const Rect area{std::max(cell.max_x - 2.0f, clip.min_x), std::max(cell.min_y, clip.min_y),
                  std::min(cell.max_x + 2.0f, clip.max_x), std::min(cell.max_y, clip.max_y)};
  out.handle = toolkit::interact(area, handle_id, toolkit::Sense::Drag);
  if (out.handle.hovered || out.handle.dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  if (out.handle.drag_started) ui.set(drag_start, width);
  if (out.handle.dragged) {
    const float base = ui.get<float>(drag_start).value_or(width);
    const float total = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, 0.0f).x;
    const float w = std::min(std::max(base + total, kResizableColumnMin), std::max(max_width, kResizableColumnMin));
    ui.set(column, w);
  }
  if (out.handle.drag_stopped) ui.remove(drag_start);
  const float cx = (area.min_x + area.max_x) * 0.5f;
  const bool active = out.handle.hovered || out.handle.dragged;
  toolkit::paint_line(cx, cell.min_y + 2.0f, cx, cell.max_y - 2.0f, out.handle.dragged ? 2.0f : 1.0f,
                      active ? active_handle : idle_handle);
  contents();
  toolkit::end_row();
  return out;
}

float fitted_control_text_size(std::string_view text, float preferred, float smallest, float max_width,
                               float max_height) {
  return toolkit::fitted_text_size(text, preferred, smallest, max_width, max_height);
}

PropertyRowResponse property_row(Context& ui, uint8_t label_flag, std::string_view label,
                                 const std::function<void()>& contents) {
  PropertyRowResponse out;
  toolkit::begin_row(toolkit::next_auto_id(), ui.style().spacing.interact_size_y, ui.style().spacing.item_spacing_x);
  out.label = draw_property_label(ui, label_flag != 0, label);
  contents();
  toolkit::end_row();
  return out;
}

}  // namespace quorble::ui::components
