#include "ui/inspector/widgets/property_editor/split_axis_row.h"

#include <string>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/components/action.h"
#include "ui/components/kit_theme.h"
#include "ui/components/property_grid.h"
#include "ui/i18n/lookup.h"
#include "ui/inspector/pickwhip.h"
#include "ui/inspector/property_binding.h"
#include "ui/inspector/widgets/keyframe_button.h"
#include "ui/inspector/widgets/property_editor/row_parts.h"
#include "ui/inspector/widgets/property_editor/vector_edit.h"
#include "ui/inspector/widgets/property_menu.h"

namespace quorble::ui::inspector {

std::optional<SplitAxisEdit> draw_split_axis_property_row(
    toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
    command::CommandHistory& history, core::EntityId layer, std::string_view label, float shown, float speed,
    float other_shown, std::string_view caption, std::string_view keyframe_name, std::string_view expression_name,
    std::string_view split_name) {
  const bool has_keyframes = composition.has_keyframes(layer, keyframe_name);
  const bool has_expression = composition.get_expression(layer, expression_name).has_value();

  begin_inspector_row(ui, layer, expression_name);
  draw_row_pickwhip(ui, state, layer, expression_name);
  std::string text(label);
  text.push_back(' ');
  text.append(caption);
  const toolkit::WidgetResponse label_response =
      draw_row_label(ui, state, expression_name, text, has_expression, has_keyframes);
  const bool lit = has_keyframes && has_keyframe_at_time(composition, layer, keyframe_name, state.current_time);
  if (draw_row_keyframe_toggle(ui, state, lit))
    toggle_keyframe_targets_at_time(composition, history, state,
                                    {KeyframeTarget{layer, std::string(keyframe_name), shown}});
  double value = shown;
  toolkit::DragValue drag;
  drag.value = &value;
  drag.speed = speed;
  const toolkit::WidgetResponse field = components::add_drag_value(ui, drag);
  const toolkit::Rect strip = toolkit::end_row();
  // Menus are popups of their own: opened once the row's layout is closed.
  show_split_axis_context_menu(ui, label_response, state.ui_language, composition, state, history, layer,
                               expression_name, split_name);
  handle_pickwhip_drop_target(ui, strip, layer, expression_name, state);

  // Every frame, lock or not: the origin must exist before the lock matters.
  const auto [origin, other_origin] = linked_ratio_origin(ui, field, shown, other_shown);
  if (!field.dragged && !field.changed) return std::nullopt;
  return SplitAxisEdit{static_cast<float>(value), origin, other_origin, field.dragged};
}

bool draw_vector_lock_button(toolkit::Context& ui, const editor_state::EditorState& state, bool locked) {
  const components::KitTheme k = components::kit_theme(ui);
  const std::string_view text = i18n::tr(state.ui_language, "property.lock_aspect_ratio");
  return components::icon_action_sized(ui, locked ? kLockOnGlyph : kLockOffGlyph, locked, true, text,
                                       k.control_height, k.control_height, 13.0f)
      .clicked;
}

void draw_split_dimension_options_row(toolkit::Context& ui, core::Composition& composition,
                                      editor_state::EditorState& state, command::CommandHistory& history,
                                      core::EntityId layer, std::string_view label,
                                      std::optional<std::string_view> lock_name, bool locked) {
  if (!lock_name) return;
  begin_inspector_row(ui, layer, *lock_name);
  std::string text(label);
  text += " / ";
  text += i18n::tr(state.ui_language, "property.lock_aspect_ratio");
  components::draw_property_text(ui, text);
  const bool clicked = draw_vector_lock_button(ui, state, locked);
  toolkit::end_row();
  // The result is dropped: a refused write leaves the button as it was.
  if (clicked) (void)apply_single_property(history, composition, layer, *lock_name, core::bool_value(!locked), false);
}

}  // namespace quorble::ui::inspector
