#include "ui/components/inspector_combo.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/components/form.h"
#include "ui/components/property_grid.h"

namespace quorble::ui::components {

using toolkit::Rect;

namespace {

constexpr uint64_t kPopupSalt = 0x636f6d626f706f70ULL;
constexpr uint64_t kSuppressSalt = 0x636f6d626f737570ULL;
// The toolkit's weak text: the text colour at this factor.
constexpr float kWeakTextFactor = 0.6f;

}  // namespace

float inspector_value_width(const KitTheme& k, float clip_width) {
  const float floor = k.font_size_body / 12.5f * 360.0f;
  const float avail = std::isnan(clip_width) ? floor : std::max(clip_width, floor);
  const float label = default_label_column_width(clip_width, k.font_size_body, k.label_width);
  const float width = avail - label - k.icon_button_width - 28.0f;
  if (!(width >= 96.0f)) return 96.0f;
  return std::min(width, 180.0f);
}

float inspector_value_width(toolkit::Context& ui) {
  const Rect clip = toolkit::clip_rect();
  return inspector_value_width(kit_theme(ui), clip.max_x - clip.min_x);
}

toolkit::WidgetId inspector_combo_popup_id(toolkit::WidgetId field_id) {
  return toolkit::child_id(field_id, kPopupSalt);
}

InspectorComboLayout inspector_combo_layout(const KitTheme& k, const Rect& f, std::string_view text) {
  InspectorComboLayout l;
  l.field = f;
  l.inner = {f.min_x + 6.0f, f.min_y, f.max_x - 6.0f, f.max_y};
  const Rect& i = l.inner;
  l.label = {i.min_x + 5.0f, i.min_y + 1.0f, i.max_x - 5.0f, i.max_y - 1.0f};
  l.text = {i.min_x + 5.0f, i.min_y + 1.0f, std::max(i.max_x - 19.0f, i.min_x + 5.0f), i.max_y - 1.0f};
  const float body = k.font_size_body;
  l.text_size = toolkit::fitted_text_size(text, body, 7.0f, std::max(i.max_x - i.min_x - 24.0f, 1.0f),
                                          std::max(i.max_y - i.min_y - 2.0f, 1.0f));
  const float w = f.max_x - f.min_x;
  const float h = f.max_y - f.min_y;
  const float test = toolkit::fitted_text_size(text, body, 7.0f, std::max(w - 36.0f, 1.0f), std::max(h - 6.0f, 1.0f));
  l.tooltip = test < body;
  return l;
}

std::optional<bool> show_inspector_combo_ex(toolkit::Context& ui, toolkit::WidgetId field_id, std::string_view text,
                                            float width, std::optional<float> popup_height_limit,
                                            const InspectorComboItems& items) {
  const KitTheme k = kit_theme(ui);
  const float w = std::isnan(width) ? 80.0f : std::max(width, 80.0f);
  const float h = k.row_height();
  const toolkit::WidgetId popup = inspector_combo_popup_id(field_id);
  const toolkit::MemoryKey suppress_key = toolkit::child_id(field_id, kSuppressSalt);
  const bool was_open = toolkit::is_popup_open(popup);

  // 1. The field.
  toolkit::WidgetResponse r =
      toolkit::interact(toolkit::allocate_space(w, h), field_id, toolkit::Sense::ClickAndFocus);
  const InspectorComboLayout l = inspector_combo_layout(k, r.rect, text);
  // A press on the field while the popup is open closes it (the toolkit
  // closes popups on a press outside them); the release that follows must
  // not open it again.
  if (was_open && r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) ui.set(suppress_key, true);
  bool clicked = r.clicked;
  if (r.enabled && r.has_focus && !was_open &&
      (toolkit::count_key_presses(ui, SDLK_RETURN, true, true) + toolkit::count_key_presses(ui, SDLK_SPACE, true, true)) > 0)
    clicked = true;
  if (clicked && ui.get<bool>(suppress_key).value_or(false)) {
    clicked = false;
    ui.remove(suppress_key);
  } else if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) && !r.clicked) {
    ui.remove(suppress_key);
  }

  // 2. Background; 4. text; 5. chevron.
  if (toolkit::rect_visible(r.rect)) {
    paint_value_field_rect(ui, r.rect, r.hovered, r.has_focus);
    const std::string shown = toolkit::elide_text(text, l.text_size, l.label.max_x - l.label.min_x);
    const float th = toolkit::measure_text(shown, l.text_size).height;
    Rect clip = toolkit::clip_rect();
    clip = {std::max(clip.min_x, l.text.min_x), std::max(clip.min_y, l.text.min_y), std::min(clip.max_x, l.text.max_x),
            std::min(clip.max_y, l.text.max_y)};
    toolkit::paint_text(l.label.min_x, (l.label.min_y + l.label.max_y - th) * 0.5f, shown, l.text_size,
                        k.color.text_primary, clip);
    const float x = l.inner.max_x - 9.0f;
    const float c = (l.inner.min_y + l.inner.max_y) * 0.5f;
    const Color32 weak = scale_color(k.color.text_primary, kWeakTextFactor);
    toolkit::paint_line(x - 3.0f, c - 1.5f, x, c + 1.5f, 1.4f, weak);
    toolkit::paint_line(x, c + 1.5f, x + 3.0f, c - 1.5f, 1.4f, weak);
  }
  // 6. Accessibility; 7. tooltip.
  toolkit::record_widget_info(ui, {.id = field_id,
                                   .role = toolkit::WidgetRole::ComboBox,
                                   .label = std::string(text),
                                   .enabled = r.enabled});
  if (l.tooltip && !was_open) toolkit::hover_text(r, text);

  // 8. The popup: a click on the field toggles it.
  if (clicked && r.enabled) {
    if (was_open) {
      toolkit::close_popup(popup);
    } else {
      toolkit::open_popup(popup);
    }
  }
  if (!toolkit::begin_anchored_popup(popup, r.rect.min_x, r.rect.max_y + 1.0f, w)) return std::nullopt;
  const float popup_text = std::min(k.font_size_body, std::max(h - 4.0f, 7.0f));
  ImGui::SetWindowFontScale(popup_text / ImGui::GetFont()->FontSize);
  bool result = false;
  if (!popup_height_limit) {
    result = items(w, std::nullopt);
  } else {
    const float screen_bottom = ImGui::GetMainViewport()->WorkPos.y + ImGui::GetMainViewport()->WorkSize.y;
    const float limit = std::min(*popup_height_limit, std::max(screen_bottom - r.rect.max_y - 9.0f, 0.0f));
    ImGui::BeginChild(static_cast<ImGuiID>(toolkit::child_id(popup, 1)), ImVec2(w, limit), false);
    result = items(w, popup_height_limit);
    ImGui::EndChild();
  }
  // Once shown, any pointer click (on an item, on the field or elsewhere)
  // or Escape closes it; the click that opened it does not.
  const ImGuiIO& io = ImGui::GetIO();
  const bool any_release = io.MouseReleased[0] || io.MouseReleased[1] || io.MouseReleased[2];
  const bool escape = toolkit::count_key_presses(ui, SDLK_ESCAPE, true, true) > 0;
  if ((was_open && any_release) || escape) ImGui::CloseCurrentPopup();
  toolkit::end_popup();
  return result;
}

}  // namespace quorble::ui::components
