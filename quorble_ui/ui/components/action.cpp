#include "ui/components/action.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "ui/components/kit_icons.h"

namespace quorble::ui::components {

using toolkit::WidgetResponse;

ButtonLooks house_button_looks(const KitTheme& k) {
  const auto& c = k.color;
  return {{c.surface_raised, c.border_subtle, c.text_primary},
          {c.surface_hover, c.border_strong, c.text_primary},
          {c.surface_active, c.border_strong, c.text_primary}};
}

ButtonLooks action_button_looks(const KitTheme& k, ActionKind kind) {
  const auto& c = k.color;
  switch (kind) {
    case ActionKind::Secondary:
      return house_button_looks(k);
    case ActionKind::Primary: {
      const Color32 hover = scale_color(c.primary_action, 1.1f);
      return {{c.primary_action, c.primary_action, kWhite},
              {hover, hover, kWhite},
              {scale_color(c.primary_action, 0.82f), hover, kWhite}};
    }
    case ActionKind::Destructive:
      return {{c.surface_raised, c.error, c.error},
              {scale_color(c.error, 0.16f), c.error, c.error},
              {scale_color(c.error, 0.24f), c.error, c.error}};
  }
  return house_button_looks(k);
}

float action_tile_glyph_size(const KitTheme& k, float width, float height) {
  return std::min({k.icon_size + 2.0f, std::max(width - 6.0f, 1.0f), std::max(height - 6.0f, 1.0f)});
}

namespace {

// A framed button of that size with centred text; disabled buttons fade
// by the style's disabled alpha and report no click.
WidgetResponse framed_button(toolkit::Context& ui, const ButtonLooks& looks, float width, float height,
                             std::string_view text, float text_size, bool enabled, std::optional<Color32> fill_override) {
  if (!enabled) ImGui::BeginDisabled();
  const toolkit::WidgetId id = toolkit::next_auto_id();
  WidgetResponse r = toolkit::allocate_exact(width, height, id, toolkit::Sense::ClickAndFocus);
  if (toolkit::rect_visible(r.rect)) {
    const ButtonLook& look = r.is_pointer_button_down_on ? looks.active : r.hovered ? looks.hovered : looks.inactive;
    const float fade = r.enabled ? 1.0f : ImGui::GetStyle().DisabledAlpha;
    const float radius = ui.style().visuals.inactive.corner_radius;
    toolkit::paint_rect_filled(r.rect, radius, scale_color(fill_override.value_or(look.fill), fade));
    toolkit::paint_rect_stroke(r.rect, radius, 1.0f, scale_color(look.border, fade));
    const toolkit::TextSize ts = toolkit::measure_text(text, text_size);
    toolkit::paint_text((r.rect.min_x + r.rect.max_x - ts.width) * 0.5f, (r.rect.min_y + r.rect.max_y - ts.height) * 0.5f,
                        text, text_size, scale_color(look.foreground, fade), toolkit::clip_rect());
  }
  if (!enabled) ImGui::EndDisabled();
  return r;
}

}  // namespace

WidgetResponse action_tile_sized(toolkit::Context& ui, uint32_t glyph, bool enabled, std::string_view label,
                                 float width, float height) {
  const KitTheme k = kit_theme(ui);
  WidgetResponse r = framed_button(ui, house_button_looks(k), width, height, icons::glyph_text(glyph),
                                   action_tile_glyph_size(k, width, height), enabled, std::nullopt);
  toolkit::record_widget_info(
      ui, {.id = r.id, .role = toolkit::WidgetRole::Button, .label = std::string(label), .enabled = r.enabled});
  toolkit::hover_text(r, label);
  return r;
}

WidgetResponse icon_action_sized(toolkit::Context& ui, uint32_t glyph, std::optional<bool> selected, bool enabled,
                                 std::string_view label, float min_width, float min_height, float glyph_size) {
  const KitTheme k = kit_theme(ui);
  const std::string text = icons::glyph_text(glyph);
  const toolkit::TextSize ts = toolkit::measure_text(text, glyph_size);
  const auto& sp = ui.style().spacing;
  const float w = std::max(min_width, ts.width + 2.0f * sp.button_padding_x);
  const float h = std::max(min_height, ts.height + 2.0f * sp.button_padding_y);
  std::optional<Color32> fill;
  if (selected == true) fill = k.color.row_selected_bg;
  WidgetResponse r = framed_button(ui, house_button_looks(k), w, h, text, glyph_size, enabled, fill);
  toolkit::record_widget_info(ui, {.id = r.id,
                                   .role = toolkit::WidgetRole::Button,
                                   .label = std::string(label),
                                   .enabled = r.enabled,
                                   .selected = selected});
  toolkit::hover_text(r, label);
  return r;
}

WidgetResponse action_button_with_min_width(toolkit::Context& ui, std::optional<uint32_t> glyph,
                                            std::string_view label, ActionKind kind, bool enabled,
                                            std::string_view hover, float min_width) {
  const KitTheme k = kit_theme(ui);
  const std::string text = glyph ? icons::icon_label_text(*glyph, label) : std::string(label);
  const toolkit::TextSize ts = toolkit::measure_text(text, k.font_size_body);
  const auto& sp = ui.style().spacing;
  const float w = std::max(min_width, ts.width + 2.0f * sp.button_padding_x);
  const float h = std::max(k.control_height, ts.height + 2.0f * sp.button_padding_y);
  WidgetResponse r = framed_button(ui, action_button_looks(k, kind), w, h, text, k.font_size_body, enabled,
                                   std::nullopt);
  toolkit::record_widget_info(
      ui, {.id = r.id, .role = toolkit::WidgetRole::Button, .label = std::string(label), .enabled = r.enabled});
  toolkit::hover_text(r, hover);
  return r;
}

WidgetResponse small_button(toolkit::Context& ui, std::string_view text) {
  const KitTheme k = kit_theme(ui);
  const toolkit::TextSize ts = toolkit::measure_text(text, k.font_size_body);
  const auto& sp = ui.style().spacing;
  WidgetResponse r = framed_button(ui, house_button_looks(k), ts.width + 2.0f * sp.button_padding_x,
                                   ts.height + 2.0f * sp.button_padding_y, text, k.font_size_body, toolkit::ui_enabled(),
                                   std::nullopt);
  toolkit::record_widget_info(
      ui, {.id = r.id, .role = toolkit::WidgetRole::Button, .label = std::string(text), .enabled = r.enabled});
  return r;
}

WidgetResponse toolbar(toolkit::Context& ui, const std::function<void()>& contents) {
  const float h = ui.style().spacing.interact_size_y;
  const toolkit::WidgetId id = toolkit::next_auto_id();
  toolkit::begin_row(id, h, 4.0f);
  contents();
  WidgetResponse r;
  r.id = id;
  r.rect = toolkit::end_row();
  return r;
}

}  // namespace quorble::ui::components
