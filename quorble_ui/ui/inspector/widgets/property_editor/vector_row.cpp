#include "ui/inspector/widgets/property_editor/vector_row.h"

#include <cmath>
#include <utility>
#include <vector>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/components/property_grid.h"
#include "ui/i18n/lookup.h"
#include "ui/inspector/pickwhip.h"
#include "ui/inspector/property_binding.h"
#include "ui/inspector/widgets/keyframe_button.h"
#include "ui/inspector/widgets/property_editor/row_parts.h"
#include "ui/inspector/widgets/property_editor/split_axis_row.h"
#include "ui/inspector/widgets/property_editor/vector_edit.h"
#include "ui/inspector/widgets/property_menu.h"

namespace quorble::ui::inspector {

namespace {

std::string_view axis_caption(editor_state::UiLanguage language, std::size_t axis) {
  switch (axis) {
    case 0: return i18n::tr(language, "channel.x");
    case 1: return i18n::tr(language, "channel.y");
    default: return i18n::tr(language, "channel.z");
  }
}

toolkit::MemoryKey vec3_origin_key(core::EntityId layer, std::string_view base_name, std::string_view which) {
  const toolkit::WidgetId with_layer =
      toolkit::child_id(toolkit::salt_id(0, which), (static_cast<std::uint64_t>(layer.index()) << 32) | layer.version());
  return toolkit::salt_id(with_layer, base_name);
}

// The axes taking part and their values: an axis goes in when visible and
// changed, X and Y also when the lock carried the other one's change.
void commit_vec3(core::Composition& composition, editor_state::EditorState& state, command::CommandHistory& history,
                 core::EntityId layer, const std::array<std::string, 3>& scoped,
                 const std::array<bool, 3>& visible, const std::array<bool, 3>& changed,
                 const std::array<float, 3>& values, bool locked, bool merge, std::string_view command_name) {
  std::vector<std::pair<core::EntityId, std::string_view>> pairs;
  std::vector<core::PropertyValue> out;
  const bool take[3] = {visible[0] && (changed[0] || (locked && changed[1])),
                        visible[1] && (changed[1] || (locked && changed[0])), visible[2] && changed[2]};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!take[i]) continue;
    pairs.emplace_back(layer, scoped[i]);
    out.push_back(core::float_value(values[i]));
  }
  const PropertyEditTarget target = PropertyEditTarget::from_paths(
      composition, std::span<const std::pair<core::EntityId, std::string_view>>(pairs));
  auto command = target.prepare_command(composition, command_name, std::move(out), merge);
  if (!command) return;
  if (history.execute(std::move(*command), composition)) state.repaint_requested = true;
}

}  // namespace

std::array<bool, 3> vec3_visible_axes(const core::Composition& composition, core::EntityId layer,
                                      std::optional<bool> three_d_rule) {
  const core::LayerMetadata* meta = composition.get_layer(layer);
  if (!three_d_rule || !meta) return {true, true, true};
  const bool is_3d = meta->is_3d_layer;
  if (*three_d_rule) return {is_3d, is_3d, true};
  return {true, true, is_3d};
}

std::string vec3_scoped_name(std::optional<std::string_view> scope, std::string_view name) {
  if (!scope) return std::string(name);
  std::string out(*scope);
  out.push_back('.');
  out.append(name);
  return out;
}

std::string vec3_base_name(std::string_view scoped_x, std::string_view label, std::optional<std::string_view> scope) {
  auto strip = [&](std::string_view suffix) {
    std::string_view s = scoped_x;
    while (s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix) s.remove_suffix(suffix.size());
    return std::string(s);
  };
  const auto ends_with = [&](std::string_view suffix) {
    return scoped_x.size() >= suffix.size() && scoped_x.substr(scoped_x.size() - suffix.size()) == suffix;
  };
  if (ends_with("_x")) return strip("_x");
  if (ends_with(".x")) return strip(".x");
  std::string name;
  for (const char c : label) {
    if (c == ' ') {
      name.push_back('_');
    } else {
      name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
  }
  return scope ? vec3_scoped_name(scope, name) : name;
}

void draw_vec3_row(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                   command::CommandHistory& history, core::EntityId layer, const Vec3RowInput& input) {
  const std::string label = inspector_label_text(state, input.label);
  const std::array<bool, 3> visible = vec3_visible_axes(composition, layer, input.three_d_rule);
  const std::array<std::string, 3> scoped = {vec3_scoped_name(input.scope, input.names.x),
                                             vec3_scoped_name(input.scope, input.names.y),
                                             vec3_scoped_name(input.scope, input.names.z)};
  const std::optional<std::string> split_name =
      input.names.split ? std::optional<std::string>(vec3_scoped_name(input.scope, *input.names.split)) : std::nullopt;
  const std::optional<std::string> lock_name =
      input.names.lock ? std::optional<std::string>(vec3_scoped_name(input.scope, *input.names.lock)) : std::nullopt;
  std::array<bool, 3> keyed{};
  std::array<float, 3> shown{};
  for (std::size_t i = 0; i < 3; ++i) {
    keyed[i] = composition.has_keyframes(layer, scoped[i]);
    shown[i] = inspector_evaluated_f32(composition, layer, scoped[i], keyed[i], state.current_time, input.base[i]);
  }
  const std::string base = vec3_base_name(scoped[0], input.label, input.scope);
  const bool has_expression = composition.get_expression(layer, base).has_value();
  clear_vector_edit_axis(ui, layer, base);
  const bool locked = lock_name && input.locked;
  const bool dimension_menu = split_name && visible[0];

  if (split_name && input.split) {
    std::array<std::optional<SplitAxisEdit>, 3> edits;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!visible[i]) continue;
      const float other = i == 0 ? shown[1] : i == 1 ? shown[0] : shown[2];
      edits[i] = draw_split_axis_property_row(ui, composition, state, history, layer, label, shown[i], input.speed,
                                              other, axis_caption(state.ui_language, i), scoped[i],
                                              scoped[i], *split_name);
    }
    std::array<float, 3> values = shown;
    std::array<bool, 3> changed{};
    bool merge = false;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!edits[i]) continue;
      changed[i] = true;
      values[i] = edits[i]->value;
      merge = merge || edits[i]->dragging;
    }
    if (locked) {
      if (edits[0] && std::fabs(edits[0]->origin) > kLinkedRatioEpsilon) {
        values[1] = linked_other_value(edits[0]->value, edits[0]->origin, edits[0]->other_origin, shown[1]);
      } else if (edits[1] && std::fabs(edits[1]->origin) > kLinkedRatioEpsilon) {
        values[0] = linked_other_value(edits[1]->value, edits[1]->origin, edits[1]->other_origin, shown[0]);
      }
    }
    if (changed[0] || changed[1] || changed[2]) {
      record_vector_edit_axis(ui, layer, base, changed[0] ? 0 : changed[1] ? 1 : 2);
      commit_vec3(composition, state, history, layer, scoped, visible, changed, values, locked, merge,
                  "SetSplitVec3");
    }
    if (dimension_menu) {
      draw_split_dimension_options_row(ui, composition, state, history, layer, label,
                                       lock_name ? std::optional<std::string_view>(*lock_name) : std::nullopt,
                                       input.locked);
    }
    return;
  }

  begin_inspector_row(ui, layer, base);
  draw_row_pickwhip(ui, state, layer, base);
  const toolkit::WidgetResponse label_response =
      draw_row_label(ui, state, base, label, has_expression, keyed[0] || keyed[1] || keyed[2]);
  std::vector<std::pair<std::string, float>> keys;
  bool lit = false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!visible[i]) continue;
    keys.emplace_back(scoped[i], shown[i]);
    // Only a keyed axis can have a keyframe now: the look-up copies its keys.
    lit = lit || (keyed[i] && has_keyframe_at_time(composition, layer, scoped[i], state.current_time));
  }
  if (draw_row_keyframe_toggle(ui, state, lit)) toggle_keyframes_at_time(composition, history, state, layer, keys);

  std::array<double, 3> working = {shown[0], shown[1], shown[2]};
  std::array<toolkit::WidgetResponse, 3> fields{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!visible[i]) continue;
    toolkit::DragValue drag;
    drag.value = &working[i];
    drag.speed = input.speed;
    const std::string_view caption = axis_caption(state.ui_language, i);
    fields[i] = components::add_axis_drag_value(ui, drag, caption);
    toolkit::hover_text(fields[i], caption);
  }
  bool lock_clicked = false;
  if (lock_name) lock_clicked = draw_vector_lock_button(ui, state, input.locked);
  const toolkit::Rect strip = toolkit::end_row();
  // Menus are popups of their own: opened once the row's layout is closed.
  if (dimension_menu) {
    show_dimension_mode_context_menu(ui, label_response, state.ui_language, composition, state, history, layer,
                                     *split_name, true);
  }
  if (lock_clicked) {
    (void)apply_single_property(history, composition, layer, *lock_name, core::bool_value(!input.locked), false);
  }

  // Linked ratio: the values shown when an edit of X (or Y) began.
  const toolkit::MemoryKey x_key = vec3_origin_key(layer, base, "linked_ratio_x_origin");
  const toolkit::MemoryKey y_key = vec3_origin_key(layer, base, "linked_ratio_y_origin");
  const std::pair<float, float> now{shown[0], shown[1]};
  if (locked) {
    if (visible[0] && (fields[0].gained_focus || fields[0].drag_started)) ui.set(x_key, now);
    if (visible[1] && (fields[1].gained_focus || fields[1].drag_started)) ui.set(y_key, now);
  }
  const auto [x0, y0] = ui.get<std::pair<float, float>>(x_key).value_or(now);
  const auto [x1, y1] = ui.get<std::pair<float, float>>(y_key).value_or(now);
  std::array<bool, 3> changed{};
  bool merge = false;
  std::array<float, 3> values = shown;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!visible[i]) continue;
    changed[i] = fields[i].dragged || fields[i].changed;
    merge = merge || fields[i].dragged;
    if (changed[i]) values[i] = static_cast<float>(working[i]);
  }
  if (changed[0] || changed[1] || changed[2]) {
    record_vector_edit_axis(ui, layer, base, changed[0] ? 0 : changed[1] ? 1 : 2);
    if (locked) {
      if (changed[0] && std::fabs(x0) > kLinkedRatioEpsilon) {
        values[1] = linked_other_value(values[0], x0, y0, shown[1]);
      } else if (changed[1] && std::fabs(y1) > kLinkedRatioEpsilon) {
        values[0] = linked_other_value(values[1], y1, x1, shown[0]);
      }
    }
    commit_vec3(composition, state, history, layer, scoped, visible, changed, values, locked, merge, "SetLinkedVec3");
  }
  // Dropped after the command: the frame an edit ends still uses its origin.
  if (fields[0].lost_focus || fields[0].drag_stopped) ui.remove(x_key);
  if (fields[1].lost_focus || fields[1].drag_stopped) ui.remove(y_key);
  handle_pickwhip_drop_target(ui, strip, layer, base, state);
}

}  // namespace quorble::ui::inspector
