#include "ui/inspector/widgets/property_editor/scalar_row.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <vector>

#include "command/history.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/systems/property/evaluate_at.h"
#include "editor_state/editor_state.h"
#include "ui/components/kit_theme.h"
#include "ui/components/property_grid.h"
#include "ui/i18n/labels.h"
#include "ui/icons/component_icon.h"
#include "ui/inspector/input_bounds.h"
#include "ui/inspector/pickwhip.h"
#include "ui/inspector/property_binding.h"
#include "ui/inspector/widgets/keyframe_button.h"
#include "ui/inspector/widgets/property_editor/row_parts.h"
#include "ui/inspector/widgets/property_editor/vector_edit.h"
#include "ui/inspector/widgets/property_menu.h"
#include "ui/theme/apply.h"

namespace quorble::ui::inspector {

namespace {

// Which number control the row draws in its value slot.
enum class ScalarControl : std::uint8_t { Drag, Slider };

PropertyEditorOutcome draw_scalar_row(toolkit::Context& ui, core::Composition& composition,
                                      editor_state::EditorState& state, command::CommandHistory& history,
                                      core::EntityId layer, const PropertyEditorConfig& config, float current,
                                      ScalarControl control) {
  PropertyEditorOutcome outcome{current, false, false};
  const std::string_view lookup = config.stack_name ? std::string_view(*config.stack_name) : config.property_path;
  const bool has_keyframes = composition.has_keyframes(layer, lookup);
  const bool has_expression = inspector_config_has_expression(composition, layer, config);
  const float evaluated =
      inspector_evaluated_f32(composition, layer, lookup, has_keyframes, state.current_time, current);
  // Display mappings work in f64; the shown number is narrowed at the end.
  double shown = config.display.to_display(static_cast<double>(evaluated));
  const std::optional<InputBounds> bounds = shown_input_bounds(config);

  begin_inspector_row(ui, layer, config.property_path);
  draw_row_pickwhip(ui, state, layer, config.property_path);
  const toolkit::WidgetResponse label =
      draw_row_label(ui, state, config.property_path, inspector_label_text(state, config.label), has_expression,
                     has_keyframes);

  const bool keyed_now = has_keyframes && has_keyframe_at_time(composition, layer, lookup, state.current_time);
  if (draw_row_keyframe_toggle(ui, state, keyed_now)) {
    const double t = state.current_time;
    const core::CompositionContext ctx(composition, t);
    const float value = core::evaluate_at_name<float>(ctx, layer, lookup, t);
    toggle_keyframe_targets_at_time(composition, history, state, {KeyframeTarget{layer, std::string(lookup), value}});
    outcome.keyframe_added = !keyed_now;
  }

  bool edited = false;
  bool dragging = false;
  if (control == ScalarControl::Slider) {
    const auto [lo, hi] = slider_ends(config);
    float slid = static_cast<float>(shown);
    const toolkit::WidgetResponse slider = components::add_slider(ui, slid, lo, hi);
    if (slider.changed) {
      shown = slid;
      edited = true;
    }
    dragging = slider.dragged;
  }
  if (control == ScalarControl::Drag || config.bounds) {
    toolkit::DragValue drag;
    drag.value = &shown;
    drag.speed = config.speed;
    if (bounds) {
      configure_drag(drag, *bounds);
    } else if (control == ScalarControl::Drag) {
      const auto [lo, hi] = unbounded_drag_limits(config.min, config.max);
      drag.min = lo;
      drag.max = hi;
      drag.clamp_edits = true;
      drag.clamp_existing = false;
      drag.parser = [](std::string_view text) { return parse_typed_number(text); };
    }
    if (config.suffix) drag.suffix = *config.suffix;
    const toolkit::WidgetResponse field = components::add_drag_value(ui, drag);
    edited = edited || field.dragged || field.changed;
    dragging = dragging || field.dragged;
  }

  if (edited) {
    float value = static_cast<float>(shown);
    if (bounds) {
      if (bounds->integer) value = std::round(value);
      value = std::fmin(std::fmax(value, f32_at_or_above(bounds->min)), f32_at_or_below(bounds->max));
    }
    const float stored = storage_value_from_display(config.display, config.bounds, value);
    const core::PropertyValue v = core::float_value(stored);
    // Merged while the pointer drags, so a drag is one undo step; a typed
    // value stays its own step.
    const bool ok = config.address
                        ? apply_resolved_property(history, composition, layer, config.property_path,
                                                  *config.address, v, dragging)
                              .has_value()
                        : apply_single_property(history, composition, layer, config.property_path, v, dragging)
                              .has_value();
    if (ok) {
      state.repaint_requested = true;
      outcome.applied = true;
      outcome.value = stored;
    }
  }
  const toolkit::Rect strip = toolkit::end_row();
  // Menus are popups of their own: opened once the row's layout is closed.
  show_property_name_context_menu(ui, label, state.ui_language, composition, state, history, layer,
                                  config.property_path);
  handle_pickwhip_drop_target(ui, strip, layer, config.property_path, state);
  return outcome;
}

std::pair<double, double> ordered_shown_ends(const DisplayMapping& mapping, double a, double b) {
  const double x = mapping.to_display(a);
  const double y = mapping.to_display(b);
  return {std::fmin(x, y), std::fmax(x, y)};
}

}  // namespace

std::optional<InputBounds> shown_input_bounds(const PropertyEditorConfig& config) {
  if (!config.bounds) return std::nullopt;
  const auto [lo, hi] = ordered_shown_ends(config.display, config.bounds->min, config.bounds->max);
  return InputBounds{lo, hi, config.bounds->integer && config.display.mode == DisplayMapping::Mode::None};
}

std::pair<float, float> slider_ends(const PropertyEditorConfig& config) {
  const auto [lo, hi] = ordered_shown_ends(config.display, config.min.value_or(0.0f), config.max.value_or(1.0f));
  return {static_cast<float>(lo), static_cast<float>(hi)};
}

std::pair<double, double> unbounded_drag_limits(std::optional<float> min, std::optional<float> max) {
  return {min ? static_cast<double>(*min) : static_cast<double>(std::numeric_limits<float>::lowest()),
          max ? static_cast<double>(*max) : static_cast<double>(std::numeric_limits<float>::max())};
}

PropertyEditorOutcome draw_property_editor(toolkit::Context& ui, core::Composition& composition,
                                           editor_state::EditorState& state, command::CommandHistory& history,
                                           core::EntityId layer, const PropertyEditorConfig& config, float current) {
  return draw_scalar_row(ui, composition, state, history, layer, config, current, ScalarControl::Drag);
}

PropertyEditorOutcome draw_slider_property_editor(toolkit::Context& ui, core::Composition& composition,
                                                  editor_state::EditorState& state, command::CommandHistory& history,
                                                  core::EntityId layer, const PropertyEditorConfig& config,
                                                  float current) {
  return draw_scalar_row(ui, composition, state, history, layer, config, current, ScalarControl::Slider);
}

std::uint32_t property_rail_icon(std::uint8_t style, std::size_t index) {
  // Listed glyphs, so the font's cmap test covers them.
  namespace g = icons::glyph;
  static constexpr std::uint32_t kStyle1[3] = {g::kLayoutAlignLeft, g::kLayoutAlignCenter, g::kLayoutAlignRight};
  static constexpr std::uint32_t kStyle2[3] = {g::kLayoutAlignMiddle, g::kLayoutAlignBottom,
                                               g::kLayoutDistributeVertical};
  const std::size_t i = index < 2 ? index : 2;
  if (style == 1) return kStyle1[i];
  if (style == 2) return kStyle2[i];
  return components::icons::kNone;
}

components::RailResponse draw_property_rail(toolkit::Context& ui, RailIdentity identity, std::size_t current,
                                            std::span<const std::string_view> variants, std::string_view enum_name,
                                            std::uint8_t icon_style, editor_state::UiLanguage language,
                                            std::string_view label) {
  std::vector<std::string> texts;
  texts.reserve(variants.size());
  for (const std::string_view v : variants) texts.push_back(i18n::property_enum_variant_label(language, enum_name, v));
  std::vector<components::RailStation> stations;
  stations.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) stations.push_back({texts[i], property_rail_icon(icon_style, i)});
  const toolkit::WidgetId scope =
      toolkit::salt_id(toolkit::salt_id(toolkit::current_scope_id(), identity.first), identity.second);
  toolkit::push_scope(scope);
  components::RailResponse r =
      components::rail_selector_labeled(ui, "rail", components::RailSelection::selected(current), stations, label);
  toolkit::pop_scope();
  return r;
}

components::RailResponse draw_property_rail(toolkit::Context& ui, std::pair<std::string_view, std::string> identity,
                                            std::size_t current, std::span<const std::string_view> variants,
                                            std::string_view enum_name, std::uint8_t icon_style,
                                            editor_state::UiLanguage language, std::string_view label) {
  return draw_property_rail(ui, RailIdentity(identity.first, identity.second), current, variants, enum_name,
                            icon_style, language, label);
}

bool vec3_x_axis_visible(const core::Composition& composition, core::EntityId layer,
                         const core::ComponentPropertyInfo& info) {
  if (!info.params.axes_3d_only) return true;
  const core::LayerMetadata* meta = composition.get_layer(layer);
  return !meta || meta->is_3d_layer;
}

bool unified_row_has_own_menu(const core::ComponentPropertyInfo& info, bool x_axis_visible) {
  switch (info.kind_byte()) {
    case 0:
    case 1:
    case 4:
    case 6:
    case 7:
      return true;
    case 10:
    case 11:
      return !info.params.separate_property.empty();
    case 12:
      return x_axis_visible;
    default:
      return false;
  }
}

std::optional<std::string> begin_unified_property(toolkit::Context& ui, const core::Composition& composition,
                                                  core::EntityId layer, const core::ComponentPropertyInfo& info,
                                                  std::optional<std::string_view> prefix) {
  if (unified_row_has_own_menu(info, vec3_x_axis_visible(composition, layer, info))) return std::nullopt;
  std::string path;
  if (auto resolved = resolve_inspector_property(composition, layer, prefix, info.name)) {
    path = std::move(resolved->expression_path);
  } else if (prefix) {
    path = std::string(*prefix) + "." + std::string(info.name);
  } else {
    path = std::string(info.name);
  }
  (void)components::take_last_property_label_response(ui);
  toolkit::push_scope(toolkit::salt_id(toolkit::current_scope_id(), info.name));
  return path;
}

void end_unified_property(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history, core::EntityId layer, const std::string& menu_path) {
  toolkit::pop_scope();
  if (auto label = components::take_last_property_label_response(ui))
    show_property_name_context_menu(ui, *label, state.ui_language, composition, state, history, layer, menu_path);
}

}  // namespace quorble::ui::inspector
