#include "ui/components/section.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "ui/components/kit_icons.h"

namespace quorble::ui::components {

using toolkit::Rect;
using toolkit::WidgetResponse;

Color32 section_bar_fill(const KitTheme& k, bool selected, bool hovered) {
  if (selected) return hovered ? k.color.surface_active : k.color.row_selected_bg;
  return hovered ? k.color.surface_hover : k.color.surface_raised;
}

bool section_open_state(const toolkit::Context& ui, toolkit::WidgetId id, bool default_open) {
  return ui.get<bool>(id).value_or(default_open);
}

WidgetResponse component_header_title(toolkit::Context& ui, std::optional<uint32_t> icon, std::string_view title,
                                      toolkit::Sense sense, float width, float height, float text_size) {
  WidgetResponse r = toolkit::allocate_exact(width, height, toolkit::next_auto_id(), sense);
  const std::string text = icon ? icons::icon_label_text(*icon, title) : std::string(title);
  const std::string shown = toolkit::elide_text(text, text_size, width);
  if (!shown.empty() && toolkit::rect_visible(r.rect)) {
    const float th = toolkit::measure_text(shown, text_size).height;
    Rect clip = toolkit::clip_rect();
    clip = {std::max(clip.min_x, r.rect.min_x), std::max(clip.min_y, r.rect.min_y), std::min(clip.max_x, r.rect.max_x),
            std::min(clip.max_y, r.rect.max_y)};
    toolkit::paint_text(r.rect.min_x, (r.rect.min_y + r.rect.max_y) * 0.5f - th * 0.5f, shown, text_size,
                        ui.style().visuals.inactive.foreground_stroke.color, clip);
  }
  return r;
}

ComponentHeader::Result ComponentHeader::show(toolkit::Context& ui, const std::function<void()>& controls) const {
  const KitTheme k = kit_theme(ui);
  const float h = std::max(k.control_height, k.icon_button_height);
  const float w = toolkit::available_width();
  const WidgetResponse bar = toolkit::allocate_exact(w, h, toolkit::child_id(id, 0x626172), toolkit::Sense::Hover);
  if (toolkit::rect_visible(bar.rect)) {
    toolkit::paint_rect_filled(bar.rect, 0.0f, section_bar_fill(k, selected, bar.hovered));
    toolkit::paint_line(bar.rect.min_x, bar.rect.max_y - 0.5f, bar.rect.max_x, bar.rect.max_y - 0.5f, 1.0f,
                        k.color.divider_subtle);
  }
  const ImVec2 after = ImGui::GetCursorScreenPos();
  bool open = section_open_state(ui, id, default_open);
  // The bar's contents over it, inset 2 points on each side.
  ImGui::SetCursorScreenPos(ImVec2(bar.rect.min_x + 2.0f, bar.rect.min_y));
  toolkit::begin_row(toolkit::child_id(id, 0x726f77), h, 2.0f);
  const WidgetResponse chevron = toolkit::allocate_exact(k.icon_button_width, h, toolkit::child_id(id, 0x63686576),
                                                         toolkit::Sense::ClickAndFocus);
  if (toolkit::rect_visible(chevron.rect)) {
    const std::string g = icons::glyph_text(open ? icons::kChevronDown : icons::kChevronRight);
    const toolkit::TextSize ts = toolkit::measure_text(g, k.icon_size);
    toolkit::paint_text((chevron.rect.min_x + chevron.rect.max_x - ts.width) * 0.5f,
                        (chevron.rect.min_y + chevron.rect.max_y - ts.height) * 0.5f, g, k.icon_size,
                        k.color.text_secondary, toolkit::clip_rect());
  }
  toolkit::record_widget_info(ui, {.id = chevron.id,
                                   .role = toolkit::WidgetRole::Button,
                                   .label = std::string(toggle_label),
                                   .enabled = chevron.enabled,
                                   .selected = open});
  toolkit::hover_text(chevron, toggle_label);
  // The controls stand at the right edge and the title takes what is left;
  // the controls' width is the one they took in the last frame.
  const toolkit::MemoryKey width_key = toolkit::child_id(id, 0x6374726c77);
  const float controls_width = ui.get<float>(width_key).value_or(0.0f);
  const float title_w = std::max(0.0f, bar.rect.max_x - 2.0f - (chevron.rect.max_x + 2.0f) - controls_width -
                                           (controls_width > 0.0f ? 2.0f : 0.0f));
  Result result;
  result.title = component_header_title(ui, icon, title, title_sense, title_w, h, k.font_size_body);
  toolkit::record_widget_info(ui, {.id = result.title.id,
                                   .role = toolkit::WidgetRole::Button,
                                   .label = std::string(title),
                                   .enabled = result.title.enabled});
  toolkit::begin_row(scope_id, h, 2.0f);
  controls();
  const Rect used = toolkit::end_row();
  ui.set(width_key, used.max_x - used.min_x);
  toolkit::end_row();
  ImGui::SetCursorScreenPos(after);
  if (chevron.clicked || (title_toggles && result.title.clicked)) {
    open = !open;
    ui.set(id, open);
  }
  result.open = open;
  return result;
}

void section_body(toolkit::Context& ui, toolkit::WidgetId id, const std::function<void()>& contents) {
  const KitTheme k = kit_theme(ui);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(0.0f, 4.0f - ImGui::GetStyle().ItemSpacing.y));
  ImGui::BeginGroup();
  toolkit::push_scope(id);
  contents();
  toolkit::pop_scope();
  ImGui::EndGroup();
  ImGui::Dummy(ImVec2(0.0f, 3.0f - ImGui::GetStyle().ItemSpacing.y));
  const float bottom = ImGui::GetItemRectMax().y;
  if (bottom - top.y > 4.0f) {
    toolkit::paint_line(top.x + 3.0f, top.y + 2.0f, top.x + 3.0f, bottom - 2.0f, 1.0f, k.color.divider_subtle);
  }
}

void collapsible_section(toolkit::Context& ui, const ComponentHeader& header, const std::function<void()>& contents) {
  if (header.show(ui, [] {}).open) section_body(ui, header.id, contents);
}

}  // namespace quorble::ui::components
