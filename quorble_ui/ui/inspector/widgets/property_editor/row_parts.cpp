#include "ui/inspector/widgets/property_editor/row_parts.h"

#include <cstdio>
#include <cstdlib>

#include "editor_state/editor_state.h"
#include "ui/components/kit_theme.h"
#include "ui/components/property_grid.h"
#include "ui/i18n/labels.h"
#include "ui/inspector/pickwhip.h"
#include "ui/inspector/widgets/keyframe_button.h"
#include "ui/inspector/widgets/property_editor/config.h"
#include "ui/theme/apply.h"

namespace quorble::ui::inspector {

std::string inspector_label_text(const editor_state::EditorState& state, std::string_view label) {
  const editor_state::UiLanguage language =
      state.inspector_properties_follow_ui_language ? state.ui_language : editor_state::UiLanguage::English;
  return i18n::property_label(language, label);
}

void begin_inspector_row(toolkit::Context& ui, core::EntityId layer, std::string_view key) {
  const components::KitTheme k = components::kit_theme(ui);
  const toolkit::WidgetId id = toolkit::salt_id(
      toolkit::child_id(toolkit::current_scope_id(), (static_cast<std::uint64_t>(layer.index()) << 32) | layer.version()),
      key);
  toolkit::begin_row(id, k.row_height(), ui.style().spacing.item_spacing_x);
}

void draw_row_pickwhip(toolkit::Context& ui, editor_state::EditorState& state, core::EntityId layer,
                       std::string_view property) {
  const toolkit::Rect slot = components::begin_property_row_with_pickwhip(ui);
  const float s = theme::theme(ui).density.icon_size / 12.0f;
  const float cx = (slot.min_x + slot.max_x) * 0.5f;
  const float cy = (slot.min_y + slot.max_y) * 0.5f;
  const toolkit::Rect handle{cx - 7.0f * s, cy - 8.0f * s, cx + 7.0f * s, cy + 8.0f * s};
  handle_pickwhip_in_rect(ui, handle, layer, property, state);
}

toolkit::WidgetResponse draw_row_label(toolkit::Context& ui, editor_state::EditorState& state,
                                       std::string_view property, std::string_view text, bool has_expression,
                                       bool has_keyframes) {
  const bool selected = state.selection.property && *state.selection.property == property;
  const AnimatedLabel animated = animated_label_text(theme::theme(ui), text, has_expression, has_keyframes);
  const toolkit::WidgetResponse label = components::draw_property_label(ui, selected, animated.text);
  if (label.clicked) state.selection.property = std::string(property);
  return label;
}

bool draw_row_keyframe_toggle(toolkit::Context& ui, const editor_state::EditorState& state, bool lit) {
  const std::optional<toolkit::WidgetResponse> slot = components::property_keyframe_slot(ui);
  if (!slot) {
    // The row reserved its slots when it drew the pickwhip: a row without
    // one is a fault in the row's own code.
    std::fputs("keyframe controls must use the slot owned by their property row\n", stderr);
    std::abort();
  }
  const bool english = state.ui_language == editor_state::UiLanguage::English;
  return draw_keyframe_toggle_button_in_slot(ui, english, lit, true, *slot).clicked;
}

}  // namespace quorble::ui::inspector
