// The gradient stop editor: the bar with one marker per stop, and the
// selected stop's position, colour and delete button below it.

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/inspector/widgets/color_gradient_picker/color_gradient_picker.h"
#include "ui/inspector/widgets/color_gradient_picker/picker_internal.h"
#include "ui/components/action.h"
#include "ui/components/form.h"
#include "ui/components/property_grid.h"
#include "ui/i18n/lookup.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"

namespace quorble::ui::inspector {

namespace {

constexpr uint64_t kStopWheelSalt = 0x73746f70776865ULL;
constexpr uint64_t kBarSalt = 0x73746f70626172ULL;
constexpr uint64_t kSwallowSalt = 0x73776c6c6f77ULL;
constexpr int kBarStrips = 96;
// A press this close to a marker's centre takes that stop.
constexpr float kMarkerReach = 9.0f;

float bar_t(const GradientBarGeometry& g, float x) {
  const float w = g.right - g.left;
  if (!(w > 0.0f)) return 0.0f;
  return std::clamp((x - g.left) / w, 0.0f, 1.0f);
}

float marker_x(const GradientBarGeometry& g, float position) { return g.left + position * (g.right - g.left); }

bool has_stop_id(const std::vector<core::GradientStop>& stops, uint32_t id) {
  return std::any_of(stops.begin(), stops.end(), [&](const auto& s) { return s.id == id; });
}

void paint_gradient_bar(toolkit::Context& ui, const GradientBarGeometry& g, const core::ColorValue& value,
                        uint32_t selected) {
  const float blend = std::clamp(value.gradient_radius, 0.0f, 100.0f);
  const float w = (g.right - g.left) / kBarStrips;
  for (int i = 0; i < kBarStrips; ++i) {
    const float t = (static_cast<float>(i) + 0.5f) / kBarStrips;
    const float x0 = g.left + w * static_cast<float>(i);
    toolkit::paint_rect_filled({x0, g.strip_top, x0 + w, g.strip_bottom}, 0.0f,
                               color32(value.sample_gradient_with_blend(t, blend)));
  }
  const toolkit::Style style = ui.style();
  toolkit::paint_rect_stroke({g.left, g.strip_top, g.right, g.strip_bottom}, 1.0f, 1.0f,
                             style.visuals.noninteractive.background_stroke.color);
  const theme::Color32 selection = theme::theme(ui).core.selection_stroke;
  for (const core::GradientStop& s : shown_gradient_stops(value)) {
    const float x = marker_x(g, s.position);
    const toolkit::Rect m{x - 5.0f, g.marker_top, x + 5.0f, g.marker_bottom};
    toolkit::paint_rect_filled(m, 1.0f, color32(s.color));
    if (s.id == selected) {
      toolkit::paint_rect_stroke(m, 1.0f, 2.0f, selection);
    } else {
      toolkit::paint_rect_stroke(m, 1.0f, 1.0f, style.visuals.noninteractive.foreground_stroke.color);
    }
  }
}

}  // namespace

toolkit::WidgetId gradient_stop_wheel_id(core::EntityId entity, std::string_view property, uint32_t stop_id) {
  return toolkit::child_id(toolkit::child_id(color_value_memory_id("gradient_stop_selected", entity, property),
                                             kStopWheelSalt),
                           stop_id);
}

toolkit::WidgetId gradient_bar_id(core::EntityId entity, std::string_view property) {
  return toolkit::child_id(color_value_memory_id("gradient_stop_selected", entity, property), kBarSalt);
}

GradientBarGeometry gradient_bar_geometry(const toolkit::Rect& widget) {
  GradientBarGeometry g;
  g.left = widget.min_x + 8.0f;
  g.right = widget.max_x - 8.0f;
  g.strip_top = widget.min_y + 8.0f;
  g.strip_bottom = widget.min_y + 26.0f;
  g.marker_top = g.strip_bottom + 1.0f;
  g.marker_bottom = g.strip_bottom + 13.0f;
  return g;
}

std::optional<std::uint32_t> selected_gradient_stop(const toolkit::Context& ui, core::EntityId entity,
                                                    std::string_view property) {
  return ui.get<uint32_t>(color_value_memory_id("gradient_stop_selected", entity, property));
}

bool gradient_stop_editor(toolkit::Context& ui, core::EntityId entity, std::string_view property,
                          core::ColorValue& value, bool allow_alpha, std::string_view alpha_label,
                          editor_state::UiLanguage language) {
  // The implicit end stops become explicit; that alone is no edit.
  if (value.gradient_stop_count < 2) value.set_gradient_stops(shown_gradient_stops(value));
  const toolkit::MemoryKey selected_key = color_value_memory_id("gradient_stop_selected", entity, property);
  std::vector<core::GradientStop> stops = shown_gradient_stops(value);
  uint32_t selected = ui.get<uint32_t>(selected_key).value_or(stops.front().id);
  if (!has_stop_id(stops, selected)) selected = stops.front().id;
  bool changed = false;
  bool delete_selected = false;

  // The bar.
  const float width = std::clamp(std::isnan(toolkit::available_width()) ? 220.0f : toolkit::available_width(), 220.0f,
                                 360.0f);
  const toolkit::WidgetId bar = gradient_bar_id(entity, property);
  const toolkit::WidgetResponse r = toolkit::allocate_exact(width, 44.0f, bar, toolkit::Sense::ClickAndDrag);
  const GradientBarGeometry g = gradient_bar_geometry(r.rect);
  const ImGuiIO& io = ImGui::GetIO();
  const toolkit::MemoryKey swallow_key = toolkit::child_id(bar, kSwallowSalt);
  // A press elsewhere (another field, another widget) takes the focus away.
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !r.hovered && toolkit::focused_widget(ui) == bar)
    toolkit::surrender_focus(ui, bar);
  const bool pointer_known = r.interact_pointer && !std::isnan(r.interact_pointer->first);
  const bool double_press = r.hovered && io.MouseDoubleClicked[0];
  bool take_click = r.clicked;
  if (take_click && ui.get<bool>(swallow_key).value_or(false)) {
    // The release that ends a double click is not another click.
    take_click = false;
    ui.remove(swallow_key);
  }
  if ((take_click || r.drag_started || double_press) && pointer_known) {
    toolkit::request_focus(ui, bar);
    const float px = r.drag_started || double_press ? io.MouseClickedPos[0].x : r.interact_pointer->first;
    const float t = bar_t(g, px);
    const std::size_t nearest = nearest_gradient_stop(stops, t);
    if (std::abs(px - marker_x(g, stops[nearest].position)) <= kMarkerReach) {
      selected = stops[nearest].id;
      if (double_press) {
        delete_selected = true;
        ui.set(swallow_key, true);
      }
    } else if (take_click) {
      if (const auto id = add_gradient_stop(value, t)) {
        selected = *id;
        changed = true;
      }
    }
  }
  if (r.dragged && pointer_known && move_gradient_stop(value, selected, bar_t(g, r.interact_pointer->first)))
    changed = true;
  const bool bar_focused = toolkit::focused_widget(ui) == bar && !toolkit::text_editor_active();
  if (bar_focused && shown_gradient_stops(value).size() >= 3) {
    const int presses = toolkit::count_key_presses(ui, SDLK_BACKSPACE, true, true) +
                        toolkit::count_key_presses(ui, SDLK_DELETE, true, true);
    if (presses > 0) delete_selected = true;
  }
  if (toolkit::rect_visible(r.rect)) paint_gradient_bar(ui, g, value, selected);
  toolkit::record_widget_info(ui, {.id = bar, .role = toolkit::WidgetRole::Slider,
                                   .label = std::string(i18n::tr(language, "gradient.stop_position")),
                                   .enabled = r.enabled});

  // The selected stop's rows.
  stops = shown_gradient_stops(value);
  auto it = std::find_if(stops.begin(), stops.end(), [&](const auto& s) { return s.id == selected; });
  if (it != stops.end()) {
    core::GradientStop stop = *it;
    components::property_row(ui, 0, i18n::tr(language, "gradient.stop_position"), [&] {
      double shown = static_cast<double>(stop.position) * 100.0;
      toolkit::DragValue d;
      d.value = &shown;
      d.speed = 0.1;
      d.min = 0.0;
      d.max = 100.0;
      d.decimals = 1;
      d.suffix = "%";
      if (components::add_drag_value(ui, d).changed &&
          move_gradient_stop(value, selected, static_cast<float>(shown / 100.0)))
        changed = true;
    });
    core::Color color = stop.color;
    const toolkit::WidgetId wheel = gradient_stop_wheel_id(entity, property, selected);
    bool recoloured = custom_hsv_picker(ui, wheel, color);
    if (allow_alpha) recoloured |= color_alpha_row(ui, alpha_label, color);
    recoloured |= hex_color_editor(ui, hex_row_id(wheel), color, language);
    if (recoloured) {
      stops = shown_gradient_stops(value);
      for (auto& s : stops) {
        if (s.id == selected) s.color = color;
      }
      if (value.set_gradient_stops(stops)) changed = true;
    }
    const bool can_delete = shown_gradient_stops(value).size() > 2;
    const std::string_view delete_text = i18n::tr(language, "common.delete");
    const toolkit::WidgetResponse del = components::action_button_with_min_width(
        ui, std::nullopt, delete_text, components::ActionKind::Secondary, can_delete, delete_text, 0.0f);
    if (del.clicked && can_delete) delete_selected = true;
  }
  if (delete_selected) {
    if (const auto next = delete_gradient_stop(value, selected)) {
      selected = *next;
      changed = true;
    }
  }
  ui.set(selected_key, selected);
  return changed;
}

}  // namespace quorble::ui::inspector
