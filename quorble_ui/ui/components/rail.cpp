#include "ui/components/rail.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace quorble::ui::components {

namespace {

constexpr uint64_t kIndicatorSalt = 0x7261696c696e6469ULL;

bool has_icon(const RailStation& s) { return s.icon != icons::kNone; }

RailResponse draw_rail(toolkit::Context& ui, RailSelection selection, std::span<const RailStation> stations,
                       std::string_view label) {
  const KitTheme k = kit_theme(ui);
  const size_t n = stations.size();
  const float b = k.control_height;
  const float height = std::max(b, 18.0f);
  const float station = rail_station_width(k, widest_text_station_width(stations, k.font_size_body));
  const float width = station * static_cast<float>(std::max<size_t>(n, 1));
  const bool enabled = n > 0 && selection.kind != RailSelectionKind::Unavailable && toolkit::ui_enabled();
  const toolkit::WidgetId id = toolkit::child_id(toolkit::current_scope_id(), 0x7261696c00000001ULL);
  RailResponse out;
  toolkit::WidgetResponse& r = out.response;
  r = toolkit::interact(toolkit::allocate_space(width, height), id, toolkit::Sense::ClickAndFocus, enabled);
  const toolkit::Rect& rect = r.rect;
  const float each = n > 0 ? width / static_cast<float>(n) : width;
  toolkit::record_widget_info(ui, {.id = id,
                                   .role = toolkit::WidgetRole::RadioGroup,
                                   .label = rail_accessible_name(label, selection, stations),
                                   .enabled = enabled});
  if (r.clicked && enabled) {
    toolkit::request_focus(ui, id);
    r.has_focus = true;
    if (r.interact_pointer) out.new_index = rail_station_at(r.interact_pointer->first, rect.min_x, width, n);
  }
  if (r.has_focus && enabled) {
    const bool selected = selection.kind == RailSelectionKind::Selected && selection.index < n;
    if (toolkit::count_key_presses(ui, SDLK_LEFT, false, false) > 0) {
      out.new_index = selected ? std::min(selection.index == 0 ? 0 : selection.index - 1, n - 1) : n - 1;
    } else if (toolkit::count_key_presses(ui, SDLK_RIGHT, false, false) > 0) {
      out.new_index = selected ? std::min(selection.index + 1, n - 1) : 0;
    }
  }
  if (n > 0 && r.hovered && r.interact_pointer) {
    toolkit::hover_text(r, stations[rail_station_at(r.interact_pointer->first, rect.min_x, width, n)].text);
  }
  if (!toolkit::rect_visible(rect)) return out;
  const float radius = std::min(255.0f, std::round(height / 2.0f));
  Color32 track = (r.hovered && enabled) ? k.color.input_bg_hovered : k.color.input_bg;
  if (!enabled) track = dimmed(track);
  toolkit::paint_rect_filled(rect, radius, track);
  if (r.has_focus || r.is_pointer_button_down_on) toolkit::paint_rect_stroke(rect, radius, 1.0f, k.color.input_stroke_focused);
  if (selection.kind == RailSelectionKind::Selected && selection.index < n) {
    const float p = toolkit::animate_value(ui, toolkit::child_id(id, kIndicatorSalt), static_cast<float>(selection.index),
                                           0.12f, toolkit::frame_time());
    const toolkit::Rect ind{rect.min_x + each * p + 1.5f, rect.min_y + 1.5f, rect.min_x + each * p + each - 1.5f,
                            rect.max_y - 1.5f};
    const float ir = std::clamp(std::round((ind.max_y - ind.min_y) / 2.0f), 0.0f, 255.0f);
    toolkit::Corners corners;
    if (n == 1) {
      corners = toolkit::Corners::all(ir);
    } else if (selection.index == 0) {
      corners = {ir, 0.0f, ir, 0.0f};
    } else if (selection.index == n - 1) {
      corners = {0.0f, ir, 0.0f, ir};
    }
    const Color32 fill = (r.hovered && enabled) ? scale_color(k.color.border_strong, 0.9f) : k.color.surface_active;
    toolkit::paint_rect_filled(ind, corners, fill);
  }
  const float cy = (rect.min_y + rect.max_y) * 0.5f;
  if (selection.kind == RailSelectionKind::Mixed) {
    const float half = std::clamp(0.14f * width, 8.0f, 16.0f) * 0.5f;
    const float cx = (rect.min_x + rect.max_x) * 0.5f;
    toolkit::paint_line(cx - half, cy, cx + half, cy, 1.5f, k.color.text_muted);
  }
  const Color32 ink = enabled ? k.color.icon_default : dimmed(k.color.icon_default);
  for (size_t i = 0; i < n; ++i) {
    const float cx = rect.min_x + each * (static_cast<float>(i) + 0.5f);
    const std::string text = has_icon(stations[i]) ? icons::glyph_text(stations[i].icon) : std::string(stations[i].text);
    const float size = has_icon(stations[i]) ? std::max(k.icon_size, 11.0f) : k.font_size_body;
    const toolkit::TextSize ts = toolkit::measure_text(text, size);
    toolkit::paint_text(cx - ts.width * 0.5f, cy - ts.height * 0.5f, text, size, ink, toolkit::clip_rect());
  }
  return out;
}

}  // namespace

float widest_text_station_width(std::span<const RailStation> stations, float font_size) {
  float widest = 0.0f;
  for (const RailStation& s : stations) {
    if (has_icon(s)) continue;
    widest = std::max(widest, toolkit::measure_text(s.text, font_size).width + 16.0f);
  }
  return widest;
}

float rail_station_width(const KitTheme& k, float widest_text) {
  const float b = k.control_height;
  return std::max(std::max(1.55f * b, 28.0f), std::min(widest_text, 92.0f));
}

size_t rail_station_at(float x, float left, float width, size_t count) {
  if (count == 0) return 0;
  const float t = std::clamp((x - left) / width, 0.0f, 0.999999f);
  return static_cast<size_t>(std::floor(t * static_cast<float>(count)));
}

std::string rail_accessible_name(std::string_view label, RailSelection selection,
                                 std::span<const RailStation> stations) {
  std::string out(label);
  out += ": ";
  if (selection.kind == RailSelectionKind::Selected && selection.index < stations.size()) {
    out += stations[selection.index].text;
  } else {
    out += "Mixed selection";
  }
  return out;
}

RailResponse rail_selector_labeled(toolkit::Context& ui, std::string_view salt, RailSelection selection,
                                   std::span<const RailStation> stations, std::string_view label) {
  toolkit::push_scope(toolkit::salt_id(toolkit::current_scope_id(), salt));
  RailResponse r = draw_rail(ui, selection, stations, label);
  toolkit::pop_scope();
  return r;
}

RailResponse rail_selector_labeled(toolkit::Context& ui, std::string_view salt, std::string_view owned,
                                   RailSelection selection, std::span<const RailStation> stations,
                                   std::string_view label) {
  const toolkit::WidgetId a = toolkit::salt_id(toolkit::current_scope_id(), salt);
  toolkit::push_scope(toolkit::salt_id(a, owned));
  RailResponse r = draw_rail(ui, selection, stations, label);
  toolkit::pop_scope();
  return r;
}

}  // namespace quorble::ui::components
