#include "ui/components/switch.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/theme/apply.h"

namespace quorble::ui::components {

namespace {

constexpr uint64_t kKnobSalt = 0x6b6e6f6200000001ULL;

SwitchResponse draw_switch(toolkit::Context& ui, SwitchState state, bool compact, std::string_view label) {
  const KitTheme k = kit_theme(ui);
  const SwitchGeometry g = switch_geometry(k.control_height, compact);
  const bool enabled = toolkit::ui_enabled() && state != SwitchState::Unavailable;
  const toolkit::WidgetId id = toolkit::child_id(toolkit::current_scope_id(), 0x7377697463680001ULL);
  SwitchResponse out;
  toolkit::WidgetResponse& r = out.response;
  r = toolkit::interact(toolkit::allocate_space(g.width, g.height), id, toolkit::Sense::ClickAndFocus, enabled);
  const auto& rect = r.rect;
  bool pointer_toggle = false;
  if (r.clicked && r.interact_pointer) {
    const auto [x, y] = *r.interact_pointer;
    pointer_toggle = x >= rect.min_x && x <= rect.max_x && y >= rect.min_y && y <= rect.max_y;
  }
  if (pointer_toggle && enabled) toolkit::request_focus(ui, id);
  // A click from the keyboard or the accessibility bridge has no pointer.
  const bool synthesised = r.clicked && !r.interact_pointer;
  const bool keyboard_toggle = r.has_focus && toolkit::count_key_presses(ui, SDLK_RETURN, false, false) > 0;
  if ((pointer_toggle || synthesised || keyboard_toggle) && enabled) out.new_value = switch_toggled(state);
  toolkit::record_widget_info(ui, {.id = id,
                                   .role = toolkit::WidgetRole::CheckBox,
                                   .label = std::string(label),
                                   .enabled = enabled,
                                   .checked = state == SwitchState::On});
  if (!toolkit::rect_visible(rect)) return out;
  const float t = toolkit::animate_value(ui, toolkit::child_id(id, kKnobSalt), state == SwitchState::On ? 1.0f : 0.0f,
                                         0.12f, toolkit::frame_time());
  const Color32 track = switch_track_color(k, state, r.hovered, enabled);
  const float h = rect.max_y - rect.min_y;
  const float radius = std::min(255.0f, std::round(h / 2.0f));
  toolkit::paint_rect_filled(rect, radius, track);
  if (r.has_focus || r.is_pointer_button_down_on) toolkit::paint_rect_stroke(rect, radius, 1.0f, k.color.input_stroke_focused);
  const float cy = (rect.min_y + rect.max_y) * 0.5f;
  if (state == SwitchState::Mixed) {
    const float cx = (rect.min_x + rect.max_x) * 0.5f;
    const float half = 0.14f * (rect.max_x - rect.min_x);
    toolkit::paint_line(cx - half, cy, cx + half, cy, 1.5f, k.color.text_muted);
    return out;
  }
  const float knob_r = std::max(h / 2.0f - 2.0f, 2.0f);
  const float cx = (rect.min_x + h / 2.0f) * (1.0f - t) + (rect.max_x - h / 2.0f) * t;
  toolkit::paint_circle_filled(cx, cy, knob_r, enabled ? k.color.text_primary : dimmed(k.color.text_primary));
  return out;
}

SwitchResponse scoped(toolkit::Context& ui, toolkit::WidgetId scope, SwitchState state, bool compact,
                      std::string_view label) {
  toolkit::push_scope(scope);
  SwitchResponse r = draw_switch(ui, state, compact, label);
  toolkit::pop_scope();
  return r;
}

}  // namespace

SwitchGeometry switch_geometry(float b, bool compact) {
  if (compact) return {std::max(1.22f * b, 20.0f), std::max(0.67f * b, 10.0f)};
  return {std::max(1.45f * b, 24.0f), std::max(0.78f * b, 12.0f)};
}

std::optional<bool> switch_toggled(SwitchState state) {
  switch (state) {
    case SwitchState::Off:
    case SwitchState::Mixed:
      return true;
    case SwitchState::On:
      return false;
    case SwitchState::Unavailable:
      return std::nullopt;
  }
  return std::nullopt;
}

Color32 switch_track_color(const KitTheme& k, SwitchState state, bool hovered, bool enabled) {
  const auto& c = k.color;
  switch (state) {
    case SwitchState::Off:
      return !enabled ? dimmed(c.input_bg) : hovered ? c.input_bg_hovered : c.input_bg;
    case SwitchState::On:
      return !enabled ? dimmed(c.surface_active) : hovered ? scale_color(c.border_strong, 0.9f) : c.surface_active;
    case SwitchState::Mixed:
      return enabled ? c.surface_raised : dimmed(c.surface_raised);
    case SwitchState::Unavailable:
      return dimmed(c.input_bg);
  }
  return c.input_bg;
}

SwitchResponse switch_sized_labeled(toolkit::Context& ui, std::string_view salt, SwitchState state, bool compact,
                                    std::string_view label) {
  return scoped(ui, toolkit::salt_id(toolkit::current_scope_id(), salt), state, compact, label);
}

SwitchResponse switch_sized_labeled(toolkit::Context& ui, std::string_view salt_a, std::string_view salt_b,
                                    SwitchState state, std::string_view label) {
  const toolkit::WidgetId a = toolkit::salt_id(toolkit::current_scope_id(), salt_a);
  return scoped(ui, toolkit::salt_id(a, salt_b), state, false, label);
}

SwitchResponse switch_sized_labeled(toolkit::Context& ui, std::string_view salt, toolkit::WidgetId id,
                                    SwitchState state, std::string_view label) {
  const toolkit::WidgetId a = toolkit::salt_id(toolkit::current_scope_id(), salt);
  return scoped(ui, toolkit::child_id(a, id), state, true, label);
}

}  // namespace quorble::ui::components
