#include "ui/components/property_grid.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/components/slider.h"
#include "ui/relative_pointer.h"

namespace quorble::ui::components {

namespace {

constexpr uint64_t kRowSlotsSalt = 0x726f77736c6f7473ULL;
constexpr uint64_t kDividerSalt = 0x6469766964657200ULL;
constexpr toolkit::MemoryKey kLabelColumnWidthKey = 0x6c6162656c636f6cULL;
constexpr toolkit::MemoryKey kLastLabelKey = 0x6c6173746c61626cULL;
constexpr uint64_t kEditIntentSalt = 0x65646974696e7400ULL;

toolkit::MemoryKey slots_key(WidgetId container) { return toolkit::child_id(container, kRowSlotsSalt); }

Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y), std::min(a.max_x, b.max_x),
          std::min(a.max_y, b.max_y)};
}

void reserve_slots(Context& ui, bool claimed, Rect* pickwhip) {
  const KitTheme k = kit_theme(ui);
  const float h = k.row_height();
  WidgetResponse keyframe =
      toolkit::allocate_exact(k.icon_button_width, h, toolkit::next_auto_id(), toolkit::Sense::Click);
  WidgetResponse whip = toolkit::allocate_exact(k.icon_button_width, h, toolkit::next_auto_id(), toolkit::Sense::Hover);
  store_property_row_slots(ui, keyframe, claimed);
  if (pickwhip) *pickwhip = whip.rect;
}

}  // namespace

// ---- Slots ------------------------------------------------------------------

Rect begin_property_row_with_pickwhip(Context& ui) {
  Rect whip;
  reserve_slots(ui, false, &whip);
  return whip;
}

void ensure_property_row_slots(Context& ui) {
  const toolkit::MemoryKey key = slots_key(toolkit::container_id());
  if (auto slots = ui.get<PropertyRowSlots>(key)) {
    if (slots->frame_number == toolkit::frame_number() && !slots->claimed) {
      slots->claimed = true;
      ui.set(key, *slots);
      return;
    }
  }
  reserve_slots(ui, true, nullptr);
}

void store_property_row_slots(Context& ui, const WidgetResponse& keyframe_slot, bool claimed) {
  PropertyRowSlots s;
  s.frame_number = toolkit::frame_number();
  s.keyframe_slot = keyframe_slot;
  s.claimed = claimed;
  ui.set(slots_key(toolkit::container_id()), s);
}

std::optional<WidgetResponse> property_keyframe_slot(Context& ui) {
  const toolkit::MemoryKey key = slots_key(toolkit::container_id());
  auto slots = ui.get<PropertyRowSlots>(key);
  if (!slots || slots->frame_number != toolkit::frame_number() || slots->keyframe_slot_taken) return std::nullopt;
  slots->keyframe_slot_taken = true;
  ui.set(key, *slots);
  return slots->keyframe_slot;
}

std::optional<PropertyRowSlots> property_row_slots(const Context& ui, WidgetId container) {
  return ui.get<PropertyRowSlots>(slots_key(container));
}

// ---- Name column ------------------------------------------------------------

float default_label_column_width(float clip_width, float font_size_body, float label_width) {
  const float s = font_size_body / 12.5f;
  const float avail = std::isnan(clip_width) ? 360.0f * s : std::max(clip_width, 360.0f * s);
  const float f = avail < 320.0f ? 0.27f : 0.28f;
  return std::min(std::max(avail * f, 0.78f * label_width), 1.45f * label_width);
}

float property_label_width(Context& ui) {
  const KitTheme k = kit_theme(ui);
  const float s = k.scale();
  const Rect clip = toolkit::clip_rect();
  float w = default_label_column_width(clip.max_x - clip.min_x, k.font_size_body, k.label_width);
  if (const auto stored = ui.get<float>(kLabelColumnWidthKey)) w = *stored;
  return std::clamp(w, kMinLabelColumnScale * s, kMaxLabelColumnScale * s);
}

WidgetResponse draw_property_name_divider(Context& ui, const Rect& cell) {
  const KitTheme k = kit_theme(ui);
  const WidgetId id = toolkit::child_id(toolkit::peek_auto_id(), kDividerSalt);
  const Rect area = intersect({cell.max_x - 2.0f, cell.min_y, cell.max_x + 2.0f, cell.max_y}, toolkit::clip_rect());
  WidgetResponse r = toolkit::interact(area, id, toolkit::Sense::Drag);
  const bool active = r.dragged;
  toolkit::paint_line(cell.max_x, cell.min_y + 2.0f, cell.max_x, cell.max_y - 2.0f, active ? 2.0f : 1.0f,
                      (r.hovered || active) ? k.color.border_strong : k.color.divider_subtle);
  if (active) {
    const float s = k.scale();
    const float w = std::clamp(property_label_width(ui) + r.drag_delta_x, kMinLabelColumnScale * s,
                               kMaxLabelColumnScale * s);
    ui.set(kLabelColumnWidthKey, w);
  }
  if (r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  return r;
}

// ---- Label cells ------------------------------------------------------------

void paint_left_centered_text(Context& ui, const Rect& rect, std::string_view text, Color32 color) {
  const float size = kit_theme(ui).font_size_body;
  const std::string shown = toolkit::elide_text(text, size, rect.max_x - rect.min_x);
  if (shown.empty()) return;
  const float th = toolkit::measure_text(shown, size).height;
  toolkit::paint_text(rect.min_x, (rect.min_y + rect.max_y) * 0.5f - th * 0.5f, shown, size, color,
                      intersect(toolkit::clip_rect(), rect));
}

namespace {

WidgetResponse label_cell(Context& ui, bool clickable, bool selected, std::string_view text) {
  ensure_property_row_slots(ui);
  const KitTheme k = kit_theme(ui);
  const float h = k.row_height();
  WidgetResponse cell = toolkit::allocate_exact(property_label_width(ui), h, toolkit::next_auto_id(),
                                                clickable ? toolkit::Sense::Click : toolkit::Sense::Hover);
  toolkit::record_widget_info(ui, {.id = cell.id, .role = toolkit::WidgetRole::Label, .label = std::string(text)});
  store_property_label(ui, cell);
  const Rect area{cell.rect.min_x + 4.0f, cell.rect.min_y, cell.rect.max_x - 6.0f, cell.rect.max_y};
  if (toolkit::rect_visible(cell.rect)) {
    if (clickable) {
      const Color32 bg = selected ? k.color.accent_selection : cell.hovered ? k.color.row_hover_bg : Color32{};
      toolkit::paint_rect_filled(cell.rect, 2.0f, bg);
    }
    paint_left_centered_text(ui, area, text, k.color.text_secondary);
  }
  draw_property_name_divider(ui, cell.rect);
  const float gap = std::round(std::max(ui.style().spacing.item_spacing_x, 6.0f) * 32.0f) / 32.0f;
  toolkit::add_space(gap);
  if (toolkit::measure_text(text, k.font_size_body).width > area.max_x - area.min_x) toolkit::hover_text(cell, text);
  if (clickable) ui.set(kLastLabelKey, cell);
  return cell;
}

}  // namespace

WidgetResponse draw_property_label(Context& ui, bool selected, std::string_view text) {
  return label_cell(ui, true, selected, text);
}

WidgetResponse draw_property_text(Context& ui, std::string_view text) { return label_cell(ui, false, false, text); }

void store_property_label(Context& ui, const WidgetResponse& label) {
  const toolkit::MemoryKey key = slots_key(toolkit::container_id());
  auto slots = ui.get<PropertyRowSlots>(key);
  if (!slots) return;
  slots->label_pass = toolkit::frame_number();
  slots->label_id = label.id;
  ui.set(key, *slots);
}

WidgetResponse label_property_control(Context& ui, WidgetResponse control) {
  const auto rows = toolkit::row_stack();
  std::vector<WidgetId> levels(rows.rbegin(), rows.rend());
  levels.push_back(toolkit::current_scope_id());
  for (WidgetId level : levels) {
    const auto slots = ui.get<PropertyRowSlots>(slots_key(level));
    if (!slots || !slots->label_id || slots->label_pass != toolkit::frame_number()) continue;
    control.labelled_by[0] = *slots->label_id;
    toolkit::set_widget_labelled_by(ui, control.id, 0, *slots->label_id);
    return control;
  }
  return control;
}

std::optional<WidgetResponse> take_last_property_label_response(Context& ui) {
  auto r = ui.get<WidgetResponse>(kLastLabelKey);
  ui.remove(kLastLabelKey);
  return r;
}

// ---- Value controls ---------------------------------------------------------

void paint_value_field_rect(Context& ui, const Rect& rect, bool hovered, bool focused) {
  const KitTheme k = kit_theme(ui);
  const bool emphasised = hovered || focused;
  toolkit::paint_rect_filled(rect, 1.0f, emphasised ? k.color.input_bg_hovered : k.color.input_bg);
  toolkit::paint_rect_stroke(rect, 1.0f, 1.0f, emphasised ? k.color.input_stroke_focused : k.color.input_stroke);
}

float numeric_field_width(const KitTheme& k) { return std::max(k.value_field_min_width, 5.0f * k.font_size_body + 12.0f); }

bool frame_has_edit_input(Context& ui) {
  for (const toolkit::InputEvent& e : toolkit::frame_input(ui)) {
    using K = toolkit::InputKind;
    switch (e.kind) {
      case K::Text:
      case K::Paste:
      case K::Wheel:
      case K::AccessibilityAction:
        return true;
      case K::Key:
        if (!e.down) break;
        // Arrow Down, Arrow Up, Backspace, Delete; Cut is Ctrl+X.
        if (e.key_code == 0x40000051 || e.key_code == 0x40000052 || e.key_code == '\b' || e.key_code == 0x7F)
          return true;
        if (e.modifiers.command && (e.key_code == 'x' || e.key_code == 'v')) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

WidgetResponse add_drag_value(Context& ui, toolkit::DragValue& control) {
  const KitTheme k = kit_theme(ui);
  const Rect rect = toolkit::allocate_space(numeric_field_width(k), k.row_height());
  const WidgetResponse background = toolkit::interact(rect, toolkit::next_auto_id(), toolkit::Sense::Hover);
  if (toolkit::rect_visible(rect)) paint_value_field_rect(ui, rect, background.hovered, false);
  const WidgetId id = toolkit::child_id(background.id, 1);
  control.clamp_existing = false;
  WidgetResponse r = toolkit::drag_value(ui, control, rect, id);
  // Focus without an edit is no change: the number shown as text may be
  // rounded, and leaving it must not write the rounded number back.
  const toolkit::MemoryKey intent_key = toolkit::child_id(id, kEditIntentSalt);
  if (r.has_focus || r.lost_focus) {
    const bool stored = ui.get<bool>(intent_key).value_or(false);
    const bool flag = (stored && !r.gained_focus) || frame_has_edit_input(ui);
    ui.set(intent_key, flag);
    if (!flag && !r.dragged) r.changed = false;
  }
  if (r.lost_focus) ui.remove(intent_key);
  if (r.enabled && r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    const ImVec2 p = ImGui::GetIO().MouseClickedPos[0];
    if (p.x >= rect.min_x && p.x <= rect.max_x && p.y >= rect.min_y && p.y <= rect.max_y)
      relative_pointer::begin(ui, p.x, p.y);
  }
  if (r.drag_stopped) {
    relative_pointer::end(ui);
    toolkit::release_text_focus(id);
  }
  if (r.has_focus) toolkit::set_ime_request(ui, {});
  return label_property_control(ui, r);
}

WidgetResponse add_axis_drag_value(Context& ui, toolkit::DragValue& control, std::string_view axis) {
  const KitTheme k = kit_theme(ui);
  const WidgetResponse letter =
      toolkit::allocate_exact(k.axis_label_width, k.row_height(), toolkit::next_auto_id(), toolkit::Sense::Hover);
  if (toolkit::rect_visible(letter.rect)) {
    const toolkit::TextSize ts = toolkit::measure_text(axis, k.font_size_body);
    toolkit::paint_text((letter.rect.min_x + letter.rect.max_x - ts.width) * 0.5f,
                        (letter.rect.min_y + letter.rect.max_y - ts.height) * 0.5f, axis, k.font_size_body,
                        ui.style().visuals.inactive.foreground_stroke.color, toolkit::clip_rect());
  }
  toolkit::record_widget_info(ui, {.id = letter.id, .role = toolkit::WidgetRole::Label, .label = std::string(axis)});
  WidgetResponse r = add_drag_value(ui, control);
  r.labelled_by[1] = letter.id;
  toolkit::set_widget_labelled_by(ui, r.id, 1, letter.id);
  return r;
}

WidgetResponse draw_axis_label(Context& ui, bool selected, std::string_view axis) {
  const KitTheme k = kit_theme(ui);
  WidgetResponse r =
      toolkit::allocate_exact(k.axis_label_width, k.row_height(), toolkit::next_auto_id(), toolkit::Sense::Click);
  toolkit::record_widget_info(
      ui, {.id = r.id, .role = toolkit::WidgetRole::SelectableLabel, .label = std::string(axis), .selected = selected});
  if (toolkit::rect_visible(r.rect)) {
    const Color32 bg = selected ? k.color.accent_selection : r.hovered ? k.color.row_hover_bg : Color32{};
    toolkit::paint_rect_filled(r.rect, 3.0f, bg);
    paint_left_centered_text(ui, {r.rect.min_x + 1.0f, r.rect.min_y, r.rect.max_x - 1.0f, r.rect.max_y}, axis,
                             k.color.text_secondary);
  }
  return r;
}

float grid_slider_width(const KitTheme& k, float clip_width) {
  const float s = k.scale();
  const float avail = std::isnan(clip_width) ? 360.0f * s : std::max(clip_width, 360.0f * s);
  // The default name column, not the dragged one.
  const float label = default_label_column_width(clip_width, k.font_size_body, k.label_width);
  const float t = avail - label - k.icon_button_width - 28.0f;
  float w = std::max(t, 80.0f);
  w = std::max(w, 84.0f);
  w = std::min(w, 150.0f);
  return std::max(w, 48.0f);
}

WidgetResponse add_slider(Context& ui, float& value, float min, float max) {
  const KitTheme k = kit_theme(ui);
  const Rect clip = toolkit::clip_rect();
  const float width = grid_slider_width(k, clip.max_x - clip.min_x);
  WidgetResponse r = slider_with_height(ui, value, min, max, width, std::max(k.control_height, 8.0f),
                                        toolkit::Clamping::Never, false);
  paint_white_handle(ui, r, slider_position(value, min, max, false));
  return label_property_control(ui, r);
}

WidgetResponse add_text_edit_singleline(Context& ui, std::string& text, float desired_width) {
  const KitTheme k = kit_theme(ui);
  const Rect rect = toolkit::allocate_space(std::max(desired_width, 60.0f), k.row_height());
  const WidgetResponse background = toolkit::interact(rect, toolkit::next_auto_id(), toolkit::Sense::Hover);
  if (toolkit::rect_visible(rect)) paint_value_field_rect(ui, rect, background.hovered, false);
  WidgetResponse r = toolkit::text_edit(ui, text, rect, toolkit::child_id(background.id, 1),
                                        {.margin_left = 6.0f, .margin_right = 6.0f});
  surrender_text_focus_on_external_click(ui, r);
  return r;
}

void surrender_text_focus_on_external_click(Context& ui, const WidgetResponse& field) {
  (void)ui;
  if (!field.has_focus) return;
  const ImGuiIO& io = ImGui::GetIO();
  if (!io.MouseReleased[0] || ImGui::IsMouseDragPastThreshold(0)) return;
  if (!field.interact_pointer) return;
  const auto [x, y] = *field.interact_pointer;
  const Rect& r = field.rect;
  const bool inside = !std::isnan(x) && !std::isnan(y) && x >= r.min_x && x <= r.max_x && y >= r.min_y && y <= r.max_y;
  if (!inside) toolkit::release_text_focus(field.id);
}

}  // namespace quorble::ui::components
