#include "ui/components/panel.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/components/action.h"
#include "ui/components/dialog.h"
#include "ui/components/form.h"
#include "ui/theme/apply.h"

namespace quorble::ui::components {

using toolkit::Rect;
using toolkit::WidgetResponse;

namespace {

void painted_label(std::string_view text, float size, Color32 color, bool strong) {
  const WidgetResponse r = toolkit::label(text, size, color, toolkit::next_auto_id());
  if (strong && toolkit::rect_visible(r.rect))
    toolkit::paint_text(r.rect.min_x + 0.5f, r.rect.min_y, text, size, color, toolkit::clip_rect());
}

Rect clip_to(const Rect& r) {
  const Rect c = toolkit::clip_rect();
  return {std::max(c.min_x, r.min_x), std::max(c.min_y, r.min_y), std::min(c.max_x, r.max_x), std::min(c.max_y, r.max_y)};
}

}  // namespace

void panel_header(toolkit::Context& ui, std::string_view title, std::optional<std::string_view> subtitle,
                  const std::function<void()>& right) {
  const KitTheme k = kit_theme(ui);
  toolkit::begin_row(toolkit::next_auto_id(), ui.style().spacing.interact_size_y, ui.style().spacing.item_spacing_x);
  painted_label(title, k.font_size_heading, k.color.text_primary, true);
  if (subtitle) painted_label(*subtitle, k.font_size_small, k.color.text_muted, false);
  right();
  toolkit::end_row();
}

WidgetResponse description(toolkit::Context& ui, std::string_view text) {
  const KitTheme k = kit_theme(ui);
  toolkit::add_space(2.0f);
  const float w = toolkit::available_width();
  const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(k.font_size_small, FLT_MAX, w, text.data(), text.data() + text.size());
  WidgetResponse r = toolkit::allocate_exact(w, size.y, toolkit::next_auto_id(), toolkit::Sense::Hover);
  if (toolkit::rect_visible(r.rect)) {
    const ImVec4 clip(r.rect.min_x, r.rect.min_y, r.rect.max_x, r.rect.max_y);
    ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), k.font_size_small, ImVec2(r.rect.min_x, r.rect.min_y),
                                        ImGui::ColorConvertFloat4ToU32(toolkit::straight_alpha(k.color.text_muted)),
                                        text.data(), text.data() + text.size(), w, &clip);
  }
  toolkit::add_space(2.0f);
  return r;
}

toolkit::WidgetId search_field_id(std::string_view salt) { return toolkit::salt_id(0x736561726368ULL, salt); }

SearchFieldResponse search_field(toolkit::Context& ui, std::string_view salt, std::string& query,
                                 std::string_view hint, std::string_view clear_tooltip) {
  const KitTheme k = kit_theme(ui);
  SearchFieldResponse out;
  toolkit::begin_row(toolkit::next_auto_id(), ui.style().spacing.interact_size_y, 4.0f);
  painted_label(icons::glyph_text(icons::kSearch), k.icon_size, k.color.text_secondary, false);
  const float h = k.control_height;
  const float w = std::max(toolkit::available_width(), 48.0f);
  const toolkit::WidgetId id = search_field_id(salt);
  with_input_visuals(ui, [&] {
    const Rect rect = toolkit::allocate_space(w, h);
    const toolkit::Style st = ui.style();
    toolkit::paint_rect_filled(rect, st.visuals.inactive.corner_radius, st.visuals.inactive.fill);
    toolkit::paint_rect_stroke(rect, st.visuals.inactive.corner_radius, 1.0f, st.visuals.inactive.background_stroke.color);
    // The clear button lies over the editor's right end; it is registered
    // first so that it takes the pointer there.
    const Rect square{rect.max_x - h, rect.min_y, rect.max_x, rect.max_y};
    std::optional<WidgetResponse> clear;
    if (!query.empty()) {
      clear = toolkit::interact(clip_to(square), toolkit::child_id(id, 0x636c656172), toolkit::Sense::ClickAndFocus);
      // The editor under it holds the keyboard and the pointer press; a
      // press and release inside the square is the button's click.
      const ImGuiIO& io = ImGui::GetIO();
      const Rect area = clip_to(square);
      if (io.MouseReleased[0] && area.contains(io.MousePos.x, io.MousePos.y) &&
          area.contains(io.MouseClickedPos[0].x, io.MouseClickedPos[0].y))
        clear->clicked = true;
      clear->hovered = clear->hovered || (ImGui::IsWindowHovered() && area.contains(io.MousePos.x, io.MousePos.y));
    }
    out.response = toolkit::text_edit(ui, query, rect, id,
                                      {.hint = std::string(hint), .margin_left = 4.0f, .margin_right = std::round(h)});
    out.response.rect = rect;
    if (clear) {
      if (clear->hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      toolkit::hover_text(*clear, clear_tooltip);
      const std::string g = icons::glyph_text(icons::kX);
      const toolkit::TextSize ts = toolkit::measure_text(g, k.icon_size);
      toolkit::paint_text((square.min_x + square.max_x - ts.width) * 0.5f, (square.min_y + square.max_y - ts.height) * 0.5f,
                          g, k.icon_size, clear->hovered ? k.color.text_primary : k.color.text_secondary,
                          toolkit::clip_rect());
      if (clear->clicked) {
        query.clear();
        out.cleared = true;
        // The editor keeps its own copy while it holds the keyboard: let
        // go and take it again, so that it starts from the empty query.
        toolkit::release_text_focus(out.response.id);
        toolkit::request_text_focus(ui, id);
      }
    }
  });
  toolkit::end_row();
  return out;
}

bool empty_state(toolkit::Context& ui, uint32_t icon, std::string_view title, std::string_view body,
                 std::optional<std::string_view> action) {
  const KitTheme k = kit_theme(ui);
  const float avail_h = ImGui::GetContentRegionAvail().y;
  const float column_h = std::clamp(avail_h, 84.0f, 152.0f);
  const float w = toolkit::available_width();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const auto centred = [&](std::string_view text, float size, Color32 color, bool strong) {
    const toolkit::TextSize ts = toolkit::measure_text(text, size);
    ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(0.0f, (w - ts.width) * 0.5f), ImGui::GetCursorScreenPos().y));
    painted_label(text, size, color, strong);
  };
  ImGui::Dummy(ImVec2(0.0f, std::max(0.18f * column_h, 8.0f)));
  centred(icons::glyph_text(icon), k.icon_size + 5.0f, k.color.text_muted, false);
  ImGui::Dummy(ImVec2(0.0f, 3.0f));
  centred(title, k.font_size_body, k.color.text_secondary, true);
  if (!body.empty()) {
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    centred(body, k.font_size_small, k.color.text_muted, false);
  }
  bool clicked = false;
  if (action) {
    ImGui::Dummy(ImVec2(0.0f, 5.0f));
    const toolkit::TextSize ts = toolkit::measure_text(*action, k.font_size_body);
    ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(0.0f, (w - ts.width) * 0.5f), ImGui::GetCursorScreenPos().y));
    clicked = small_button(ui, *action).clicked;
  }
  const float used = ImGui::GetCursorScreenPos().y - start.y;
  if (used < column_h) ImGui::Dummy(ImVec2(0.0f, column_h - used - ImGui::GetStyle().ItemSpacing.y));
  return clicked;
}

WidgetResponse checklist_row(toolkit::Context& ui, bool& checked, std::string_view title,
                             std::optional<std::string_view> detail, std::optional<std::string_view> trailing,
                             bool enabled) {
  const KitTheme k = kit_theme(ui);
  if (!enabled) ImGui::BeginDisabled();
  toolkit::begin_row(toolkit::next_auto_id(), ui.style().spacing.interact_size_y, ui.style().spacing.item_spacing_x);
  const float box = std::min(k.control_height, 16.0f);
  WidgetResponse r = toolkit::allocate_exact(box, box, toolkit::next_auto_id(), toolkit::Sense::ClickAndFocus);
  if (r.clicked && r.enabled) {
    checked = !checked;
    r.mark_changed();
  }
  const toolkit::Style st = ui.style();
  toolkit::paint_rect_filled(r.rect, 2.0f, r.enabled ? st.visuals.inactive.fill : dimmed(st.visuals.inactive.fill));
  if (checked) {
    const Rect& b = r.rect;
    toolkit::paint_line(b.min_x + 3.0f, (b.min_y + b.max_y) * 0.5f, b.min_x + box * 0.42f, b.max_y - 4.0f, 1.5f,
                        k.color.text_primary);
    toolkit::paint_line(b.min_x + box * 0.42f, b.max_y - 4.0f, b.max_x - 3.0f, b.min_y + 3.0f, 1.5f, k.color.text_primary);
  }
  toolkit::record_widget_info(ui, {.id = r.id,
                                   .role = toolkit::WidgetRole::CheckBox,
                                   .label = std::string(title),
                                   .enabled = r.enabled,
                                   .checked = checked});
  painted_label(title, k.font_size_body, enabled ? k.color.text_primary : k.color.text_muted, false);
  if (detail) painted_label(*detail, k.font_size_small, k.color.text_muted, false);
  if (trailing) {
    const float tw = toolkit::measure_text(*trailing, k.font_size_small).width;
    toolkit::add_space(std::max(0.0f, toolkit::available_width() - tw - ui.style().spacing.item_spacing_x));
    painted_label(*trailing, k.font_size_small, k.color.text_secondary, false);
  }
  toolkit::end_row();
  if (!enabled) ImGui::EndDisabled();
  return r;
}

void key_value_row(toolkit::Context& ui, std::string_view key, std::string_view value, std::optional<Color32> color) {
  const KitTheme k = kit_theme(ui);
  toolkit::begin_row(toolkit::next_auto_id(), ui.style().spacing.interact_size_y, ui.style().spacing.item_spacing_x);
  painted_label(key, k.font_size_body, k.color.text_secondary, false);
  const float vw = toolkit::measure_text(value, k.font_size_body).width;
  toolkit::add_space(std::max(0.0f, toolkit::available_width() - vw - ui.style().spacing.item_spacing_x));
  painted_label(value, k.font_size_body, color.value_or(k.color.text_primary), true);
  toolkit::end_row();
}

ListNavigation list_navigation(toolkit::Context& ui, const WidgetResponse& focus_owner, size_t count,
                               size_t& selected) {
  if (count == 0) {
    selected = 0;
    return {};
  }
  selected = std::min(selected, count - 1);
  if (!focus_owner.has_focus) return {};
  const size_t before = selected;
  bool moved = false;
  const auto plain_presses = [&](int32_t key) {
    int n = 0;
    for (toolkit::InputEvent& e : toolkit::frame_input(ui)) {
      if (e.kind != toolkit::InputKind::Key || !e.down || e.consumed || e.key_code != key) continue;
      if (e.modifiers.shift || e.modifiers.command || e.modifiers.option || e.modifiers.control) continue;
      e.consumed = true;
      ++n;
    }
    return n;
  };
  if (plain_presses(SDLK_DOWN) > 0) {
    selected = std::min(selected + 1, count - 1);
    moved = moved || selected != before;
  }
  const size_t mid = selected;
  if (plain_presses(SDLK_UP) > 0) {
    selected = mid == 0 ? 0 : mid - 1;
    moved = moved || selected != mid;
  }
  return {moved, primary_action_requested(ui)};
}

std::string list_row_description(const ListRowContent& c) {
  std::string out;
  for (const auto& part : {c.secondary, c.trailing}) {
    if (!part || part->empty()) continue;
    if (!out.empty()) out += '\n';
    out += *part;
  }
  return out;
}

WidgetResponse list_row(toolkit::Context& ui, const ListRowContent& c, bool selected, bool interactive) {
  const KitTheme k = kit_theme(ui);
  const float s = theme::current_ui_scale(ui);
  const float h1 = toolkit::measure_text("Ag", k.font_size_body).height;
  const float h2 = toolkit::measure_text("Ag", k.font_size_detail).height;
  const float content = c.secondary ? h1 + 4.0f * s + h2 : h1;
  const float w = toolkit::available_width();
  WidgetResponse r = toolkit::allocate_exact(w, std::max(8.0f * s + content, k.control_height), toolkit::next_auto_id(),
                                             interactive ? toolkit::Sense::ClickAndFocus : toolkit::Sense::Hover);
  const std::string desc = list_row_description(c);
  toolkit::WidgetRecord info{.id = r.id,
                           .role = toolkit::WidgetRole::SelectableLabel,
                           .label = std::string(c.title),
                           .description = desc,
                           .enabled = interactive && toolkit::ui_enabled(),
                           .selected = selected};
  toolkit::record_widget_info(ui, std::move(info));
  if (toolkit::rect_visible(r.rect)) {
    const Rect& b = r.rect;
    const Rect clip = clip_to(b);
    toolkit::paint_rect_filled(b, 3.0f, selected ? k.color.row_selected_bg : r.hovered ? k.color.row_hover_bg : Color32{});
    if (r.has_focus)
      toolkit::paint_rect_stroke({b.min_x + 0.5f, b.min_y + 0.5f, b.max_x - 0.5f, b.max_y - 0.5f}, 3.0f, 1.0f,
                                 k.color.input_stroke_focused);
    float x = b.min_x + 8.0f * s;
    const float cy = (b.min_y + b.max_y) * 0.5f;
    if (c.icon != icons::kNone) {
      const std::string g = icons::glyph_text(c.icon);
      toolkit::paint_text(x, cy - toolkit::measure_text(g, k.icon_size).height * 0.5f, g, k.icon_size,
                          k.color.text_secondary, clip);
      x += k.icon_size + 8.0f * s;
    }
    float reserved = 0.0f;
    if (c.trailing && !c.trailing->empty()) {
      const std::string t =
          toolkit::elide_text(*c.trailing, k.font_size_detail, std::max((b.max_x - b.min_x - 16.0f * s) * 0.45f, 0.0f));
      const toolkit::TextSize ts = toolkit::measure_text(t, k.font_size_detail);
      toolkit::paint_text(b.max_x - 8.0f * s - ts.width, cy - ts.height * 0.5f, t, k.font_size_detail,
                          k.color.text_muted, clip);
      reserved = ts.width + 8.0f * s;
    }
    const float limit = std::max(0.0f, b.max_x - 8.0f * s - reserved - x);
    const float top = cy - content * 0.5f;
    const std::string title = toolkit::elide_text(c.title, k.font_size_body, limit);
    toolkit::paint_text(x, top, title, k.font_size_body, interactive ? k.color.text_primary : k.color.text_muted, clip);
    if (c.secondary && !c.secondary->empty()) {
      const std::string second = toolkit::elide_text(*c.secondary, k.font_size_detail, limit);
      toolkit::paint_text(x, top + h1 + 4.0f * s, second, k.font_size_detail, k.color.text_muted, clip);
    }
  }
  if (!desc.empty() && desc.find_first_not_of(" \n\t") != std::string::npos)
    toolkit::hover_text(r, std::string(c.title) + "\n" + desc);
  return r;
}

}  // namespace quorble::ui::components
