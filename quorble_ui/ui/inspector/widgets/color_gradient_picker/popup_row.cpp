// The colour popup (fill style, gradient section or solid picker), the
// colour value row that opens it, and the binding of multi-target owners.

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "command/actions/keyframe.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/id.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/pickwhip.h"
#include "ui/inspector/property_binding.h"
#include "ui/inspector/widgets/color_gradient_picker/color_gradient_picker.h"
#include "ui/inspector/widgets/color_gradient_picker/picker_internal.h"
#include "ui/inspector/widgets/keyframe_button.h"
#include "ui/inspector/widgets/property_menu.h"
#include "ui/components/action.h"
#include "ui/components/form.h"
#include "ui/components/mixed_color.h"
#include "ui/components/property_grid.h"
#include "ui/components/rail.h"
#include "ui/i18n/lookup.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"

namespace quorble::ui::inspector {

namespace {

constexpr uint64_t kSuppressSaltRow = 0x7377617463687375ULL;
constexpr uint64_t kSwatchSalt = 0x7377617463680000ULL;
constexpr uint64_t kRowSalt = 0x636f6c6f72726f77ULL;
constexpr float kSwatchWidth = 58.0f;
constexpr float kSwatchHeight = 18.0f;
constexpr float kPopupWidth = 420.0f;

constexpr InputBounds kUnboundedNumber{-3.4028235e38, 3.4028235e38, false};

void popup_separator() { ImGui::Separator(); }

std::string_view fill_style_text(editor_state::UiLanguage language, FillStyleEntry e) {
  switch (e) {
    case FillStyleEntry::None:
      return i18n::tr(language, "color.mode.none");
    case FillStyleEntry::Linear:
      return i18n::tr(language, "color.mode.linear");
    case FillStyleEntry::Radial:
      return i18n::tr(language, "color.mode.radial");
    case FillStyleEntry::Solid:
      break;
  }
  return i18n::tr(language, "color.mode.solid");
}

// The property's value and whether it is animated, as the row shows it.
struct ShownProperty {
  bool found = false;
  core::ColorValue value;
  bool has_keyframes = false;
  bool has_expression = false;
  std::vector<core::Keyframe> keyframes;
};

ShownProperty read_shown_property(const core::Composition& composition, core::EntityId entity,
                                  std::string_view property, double time) {
  ShownProperty out;
  const core::CompositionContext ctx(composition, time);
  ctx.view_color_value_property(entity, core::PropertyId::from_str(property), property,
                                [&](const core::Property<core::ColorValue>& p) {
                                  out.found = true;
                                  out.value = p.evaluate(ctx.property_time(time));
                                  out.has_keyframes = p.has_keyframes();
                                  out.has_expression = p.expression().has_value();
                                });
  return out;
}

void paint_swatch(toolkit::Context& ui, const toolkit::Rect& rect, const core::ColorValue& v) {
  const toolkit::Rect inner{rect.min_x + 2.0f, rect.min_y + 2.0f, rect.max_x - 2.0f, rect.max_y - 2.0f};
  if (v.style == core::ColorStyle::Solid) {
    toolkit::paint_rect_filled(inner, 2.0f, color32(v.solid));
  } else {
    constexpr int kStrips = 24;
    const float w = (inner.max_x - inner.min_x) / kStrips;
    for (int i = 0; i < kStrips; ++i) {
      float t = (static_cast<float>(i) + 0.5f) / kStrips;
      if (v.style == core::ColorStyle::Radial) t = std::abs(2.0f * t - 1.0f);
      const float x0 = inner.min_x + w * static_cast<float>(i);
      toolkit::paint_rect_filled({x0, inner.min_y, x0 + w, inner.max_y}, 0.0f,
                                 color32(v.sample_gradient_with_blend(t, 100.0f)));
    }
  }
  toolkit::paint_rect_stroke(rect, 2.0f, 1.0f, ui.style().visuals.noninteractive.background_stroke.color);
}

}  // namespace

// ---- The binding -----------------------------------------------------------------

void set_color_value_binding_override(toolkit::Context& ui, core::EntityId entity, std::string_view property,
                                      std::optional<std::vector<core::ColorValue>> values) {
  const auto key = color_value_memory_id("inspector_color_value_binding", entity, property);
  if (values) {
    ui.set(key, std::move(*values));
  } else {
    ui.remove(key);
  }
}

void set_color_value_binding_keyframe(toolkit::Context& ui, core::EntityId entity, std::string_view property,
                                      std::optional<bool> lit) {
  const auto key = color_value_memory_id("inspector_color_value_binding_keyframe", entity, property);
  if (lit) {
    ui.set(key, *lit);
  } else {
    ui.remove(key);
  }
}

std::optional<ColorValueBindingEdit> take_color_value_binding_edit(toolkit::Context& ui, core::EntityId entity,
                                                                   std::string_view property) {
  const auto key = color_value_memory_id("inspector_color_value_edit", entity, property);
  auto edit = ui.get<ColorValueBindingEdit>(key);
  ui.remove(key);
  return edit;
}

bool take_color_value_binding_keyframe_click(toolkit::Context& ui, core::EntityId entity,
                                             std::string_view property) {
  const auto key = color_value_memory_id("inspector_color_value_binding_keyframe_click", entity, property);
  const bool clicked = ui.get<bool>(key).value_or(false);
  ui.remove(key);
  return clicked;
}

// ---- The popup ---------------------------------------------------------------------

ColorEditFlags color_popup_body(toolkit::Context& ui, const ColorPopupInputs& in) {
  using namespace color_edit;
  ColorEditFlags flags = 0;
  core::ColorValue& w = *in.working;
  const editor_state::EditorState& state = *in.state;
  const auto language = state.ui_language;

  // Fill style.
  const std::vector<FillStyleEntry> entries = fill_style_entries(in.allow_gradient, in.allow_alpha);
  if (!entries.empty()) {
    const std::optional<FillStyleEntry> current =
        current_fill_style_entry(in.values, w, in.allow_gradient, in.allow_alpha);
    std::vector<components::RailStation> stations;
    for (FillStyleEntry e : entries) stations.push_back({fill_style_text(language, e)});
    components::RailSelection selection = components::RailSelection::mixed();
    if (current) {
      const auto it = std::find(entries.begin(), entries.end(), *current);
      selection = components::RailSelection::selected(static_cast<size_t>(it - entries.begin()));
    }
    std::optional<size_t> picked;
    components::property_row(ui, 0, inspector_label(state, "Fill Style"), [&] {
      const toolkit::WidgetId rail_scope = color_value_memory_id("color_value_style", in.entity, in.property);
      toolkit::push_scope(rail_scope);
      picked = components::rail_selector_labeled(ui, "color_value_style", selection, stations,
                                                 i18n::tr(language, "color.style"))
                   .new_index;
      toolkit::pop_scope();
    });
    if (picked && *picked < entries.size()) flags |= apply_fill_style_pick(w, entries[*picked], !current.has_value());
    popup_separator();
  }

  if (w.style != core::ColorStyle::Solid) {
    if (gradient_stop_editor(ui, in.entity, in.property, w, in.allow_alpha, inspector_label(state, "Alpha"),
                             language))
      flags |= kStops;
    popup_separator();
    const GradientMixedFields mixed = gradient_mixed_fields(in.values);
    float cx = w.gradient_center.x;
    float cy = w.gradient_center.y;
    float length = w.gradient_length;
    float angle = normalize_angle_degrees(w.gradient_angle);
    components::property_row(ui, 0, inspector_label(state, "Center"), [&] {
      if (edit_nested_number(ui, in.entity, in.property, "gradient_center_x", cx, mixed.center_x, kUnboundedNumber,
                             std::nullopt))
        flags |= kCenterX;
      if (edit_nested_number(ui, in.entity, in.property, "gradient_center_y", cy, mixed.center_y, kUnboundedNumber,
                             std::nullopt))
        flags |= kCenterY;
    });
    components::property_row(ui, 0, inspector_label(state, "Size"), [&] {
      if (edit_nested_number(ui, in.entity, in.property, "gradient_size", length, mixed.length,
                             InputBounds{0.0, static_cast<double>(FLT_MAX), false}, "%"))
        flags |= kLength;
    });
    components::property_row(ui, 0, inspector_label(state, "Angle"), [&] {
      if (edit_nested_number(ui, in.entity, in.property, "gradient_angle", angle, mixed.angle, kUnboundedNumber,
                             std::nullopt))
        flags |= kAngle;
    });
    if (flags & kGeometry) {
      w.gradient_center = core::Vec2{cx, cy};
      w.gradient_length = std::max(length, 0.0f);
      w.gradient_angle = normalize_angle_degrees(angle);
      w.gradient_points_explicit = true;
      w.legacy_solid_storage = false;
    }
    float blend = std::clamp(w.gradient_radius, 0.0f, 100.0f);
    components::property_row(ui, 0, inspector_label(state, "Blend"), [&] {
      if (edit_nested_number(ui, in.entity, in.property, "blend", blend, mixed.blend, InputBounds{0.0, 100.0, false},
                             "%")) {
        w.gradient_radius = std::clamp(blend, 0.0f, 100.0f);
        flags |= kBlend;
      }
    });
  } else {
    toolkit::push_scope(toolkit::salt_id(toolkit::current_scope_id(), "solid"));
    if (solid_color_picker(ui, in.entity, in.property, w.solid, in.allow_alpha, state)) flags |= kSolid;
    toolkit::pop_scope();
  }
  return flags;
}

toolkit::WidgetId color_value_popup_id(core::EntityId entity, std::string_view property) {
  return toolkit::child_id(color_value_memory_id("inspector_color_value_row", entity, property), kSwatchSalt + 1);
}

// ---- The row ---------------------------------------------------------------------------

bool show_color_value_property(toolkit::Context& ui, std::string_view label, core::EntityId entity,
                               std::string_view property, const core::ColorValue& current, bool allow_gradient,
                               bool allow_alpha, core::Composition& composition, editor_state::EditorState& state,
                               command::CommandHistory& history) {
  using namespace color_edit;
  const auto binding = ui.get<std::vector<core::ColorValue>>(
      color_value_memory_id("inspector_color_value_binding", entity, property));
  const auto keyframe_state =
      ui.get<bool>(color_value_memory_id("inspector_color_value_binding_keyframe", entity, property));

  // Values shown.
  const ShownProperty shown = read_shown_property(composition, entity, property, state.current_time);
  std::vector<core::ColorValue> values;
  if (!binding) {
    core::ColorValue v = current;
    if (shown.found && !(shown.value.legacy_solid_storage && !current.legacy_solid_storage)) v = shown.value;
    values.push_back(v);
  } else if (binding->empty()) {
    values.push_back(current);
  } else {
    values = *binding;
  }
  for (core::ColorValue& v : values) constrain_color_value(v, allow_gradient, allow_alpha);
  const bool mixed = color_values_mixed(values);
  core::ColorValue working = values.front();
  const AnimatedLabel shown_label =
      animated_label_text(theme::theme(ui), label, shown.has_expression, !binding && shown.has_keyframes);

  const toolkit::WidgetId row_id = color_value_memory_id("inspector_color_value_row", entity, property);
  const components::KitTheme k = components::kit_theme(ui);
  ColorEditFlags flags = 0;
  toolkit::push_scope(row_id);
  toolkit::begin_row(toolkit::child_id(row_id, kRowSalt), ui.style().spacing.interact_size_y,
                     ui.style().spacing.item_spacing_x);

  // 1. Pickwhip.
  const toolkit::Rect whip = components::begin_property_row_with_pickwhip(ui);
  {
    const float s = k.scale();
    const float cx = (whip.min_x + whip.max_x) * 0.5f;
    const float cy = (whip.min_y + whip.max_y) * 0.5f;
    handle_pickwhip_in_rect(ui, {cx - 7.0f * s, cy - 8.0f * s, cx + 7.0f * s, cy + 8.0f * s}, entity, property,
                            state);
  }
  // 2. Label.
  const bool label_selected = state.selected_property_name && *state.selected_property_name == property;
  const toolkit::WidgetResponse label_response = components::draw_property_label(ui, label_selected, shown_label.text);
  components::store_property_label(ui, label_response);
  if (label_response.clicked) state.selected_property_name = std::string(property);
  show_property_name_context_menu(ui, label_response, state.ui_language, composition, state, history, entity,
                                  property);

  // 3. Keyframe toggle.
  if (const auto slot = components::property_keyframe_slot(ui)) {
    const bool english = state.ui_language == editor_state::UiLanguage::English;
    if (!binding) {
      bool lit = false;
      if (keyframe_state) {
        lit = *keyframe_state;
      } else {
        lit = has_keyframe_at_time(composition, entity, property, state.current_time);
      }
      draw_keyframe_toggle_button_in_slot(ui, english, lit, true, *slot);
      if (slot->clicked) {
        (void)history.execute(std::make_unique<command::ToggleColorValueKeyframeCommand>(
                                  entity, std::string(property), state.current_time, working),
                              composition);
        state.repaint_requested = true;
      }
    } else if (keyframe_state) {
      draw_keyframe_toggle_button_in_slot(ui, english, *keyframe_state, true, *slot);
      if (slot->clicked)
        ui.set(color_value_memory_id("inspector_color_value_binding_keyframe_click", entity, property), true);
    } else {
      draw_keyframe_toggle_button_in_slot(ui, english, false, false, *slot);
    }
  }

  // 4. Swatch.
  const toolkit::WidgetId swatch_id = toolkit::child_id(row_id, kSwatchSalt);
  const toolkit::WidgetId popup = color_value_popup_id(entity, property);
  const toolkit::MemoryKey suppress_key = toolkit::child_id(row_id, kSuppressSaltRow);
  const bool was_open = toolkit::is_popup_open(popup);
  const toolkit::WidgetResponse swatch =
      toolkit::allocate_exact(kSwatchWidth, kSwatchHeight, swatch_id, toolkit::Sense::Click);
  toolkit::hover_text(swatch, label);
  toolkit::record_widget_info(ui, {.id = swatch_id, .role = toolkit::WidgetRole::Button, .label = std::string(label),
                                   .enabled = swatch.enabled});
  // The press on the swatch closes an open popup (a press outside it); its
  // release must not open it again.
  if (was_open && swatch.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) ui.set(suppress_key, true);
  bool swatch_clicked = swatch.clicked;
  if (swatch_clicked && ui.get<bool>(suppress_key).value_or(false)) {
    swatch_clicked = false;
    ui.remove(suppress_key);
  } else if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) && !swatch.clicked) {
    ui.remove(suppress_key);
  }
  if (toolkit::rect_visible(swatch.rect)) {
    paint_swatch(ui, swatch.rect, working);
    if (mixed) {
      std::vector<theme::Color32> colors;
      for (const auto& v : values) colors.push_back(color32(v.style == core::ColorStyle::Solid ? v.solid : v.gradient_start));
      components::paint_mixed_color_swatch(ui, swatch, colors);
    }
  }

  // 6. Eyedropper.
  {
    const bool armed = state.viewport.pending_color_pick &&
                       state.viewport.pending_color_pick->entity == entity &&
                       state.viewport.pending_color_pick->property == property;
    const std::string_view pick_label = i18n::tr(state.ui_language, "color.pick_from_screen");
    const toolkit::WidgetResponse pick =
        components::icon_action_sized(ui, kEyedropperGlyph, binding ? std::nullopt : std::optional<bool>(armed),
                                      !binding, pick_label, k.icon_button_width, k.row_height(), 13.0f);
    if (!binding && armed && toolkit::rect_visible(pick.rect)) {
      const theme::Color32 tint = theme::theme(ui).core.signal_active;
      toolkit::paint_rect_stroke(pick.rect, 3.0f, 1.0f, tint);
    }
    if (!binding && pick.clicked) {
      if (armed) {
        state.viewport.pending_color_pick.reset();
      } else {
        state.viewport.pending_color_pick = editor_state::ArmedColorPick{entity, std::string(property)};
      }
    }
  }
  const toolkit::Rect row_rect = toolkit::end_row();
  toolkit::pop_scope();
  handle_pickwhip_drop_target(ui, row_rect, entity, property, state);

  // 5. The popup, drawn outside the row: it is a window of its own.
  if (swatch_clicked && swatch.enabled) {
    if (was_open) {
      toolkit::close_popup(popup);
    } else {
      toolkit::open_popup(popup);
    }
  }
  if (toolkit::begin_anchored_popup(popup, swatch.rect.min_x, swatch.rect.max_y + 2.0f, kPopupWidth)) {
    ColorPopupInputs inputs;
    inputs.allow_gradient = allow_gradient;
    inputs.allow_alpha = allow_alpha;
    inputs.state = &state;
    inputs.values = values;
    inputs.working = &working;
    inputs.entity = entity;
    inputs.property = property;
    flags = color_popup_body(ui, inputs);
    if (toolkit::count_key_presses(ui, SDLK_ESCAPE, true, true) > 0) ImGui::CloseCurrentPopup();
    toolkit::end_popup();
  }


  // Commit.
  if (flags == 0) return false;
  constrain_color_value(working, allow_gradient, allow_alpha);
  if (!binding) {
    (void)apply_single_property(history, composition, entity, property,
                                core::PropertyValue(std::in_place_index<4>, working), false);
  } else {
    ui.set(color_value_memory_id("inspector_color_value_edit", entity, property), ColorValueBindingEdit{working, flags});
  }
  state.repaint_requested = true;
  return true;
}

}  // namespace quorble::ui::inspector
