#include "ui/panels/timeline/core_toolbar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "core/base/numeric.h"
#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "editor_state/preferences.h"
#include "ui/actions/dispatch.h"
#include "ui/components/action.h"
#include "ui/components/form.h"
#include "ui/components/kit_icons.h"
#include "ui/components/rail.h"
#include "ui/components/slider.h"
#include "ui/components/switch.h"
#include "ui/controllers/timeline_controller/timeline_controller.h"
#include "ui/i18n/labels.h"
#include "ui/i18n/lookup.h"
#include "ui/icons/component_icon.h"
#include "ui/notifications.h"
#include "ui/panels/timeline/style.h"
#include "ui/system/navigation.h"
#include "ui/system/region.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::timeline {

namespace {

constexpr std::uint32_t kToolbarAddLayerGlyph = 0xEB0B;
constexpr std::uint32_t kToolbarCompositionGlyph = 0xEAFF;
constexpr std::uint32_t kToolbarPauseGlyph = 0xED45;
constexpr std::uint32_t kToolbarPlayGlyph = 0xED46;
constexpr std::uint32_t kToolbarLoopGlyph = 0xEB72;
constexpr std::uint32_t kToolbarZoomGlyph = 0xEB56;
constexpr std::uint32_t kToolbarDensityGlyph = 0xEAD8;
constexpr std::uint32_t kToolbarSettingsGlyph = 0xEB20;
constexpr std::uint32_t kToolbarTabSeparatorGlyph = 0xEA61;
constexpr std::uint32_t kToolbarCameraGlyph = 0xEA54;
constexpr float kToolbarMinZoom = editor_state::TimelineState::kMinPixelsPerSecond;
constexpr float kToolbarMaxZoom = editor_state::TimelineState::kMaxPixelsPerSecond;
constexpr toolkit::WidgetId kToolbarScope = 0x746c2d746f6f6c62ULL;

struct ToolbarShape {
  std::uint32_t glyph;
  const char* name;
};
constexpr std::array<ToolbarShape, 4> kToolbarShapes = {{
    {0xED37, "Rectangle"},
    {0xEA6B, "Circle"},
    {0xEB2E, "Star"},
    {0xEFD0, "Polygon"},
}};
constexpr std::array<core::ContentKind, 10> kToolbarContentKinds = {
    core::ContentKind::Path,     core::ContentKind::Solid,    core::ContentKind::Text,
    core::ContentKind::Image,    core::ContentKind::Video,    core::ContentKind::Audio,
    core::ContentKind::Particle, core::ContentKind::Adjustment, core::ContentKind::Precomposition,
    core::ContentKind::Null,
};
constexpr std::array<std::uint32_t, 4> kToolbarResolutions = {100, 75, 50, 25};

toolkit::WidgetId toolbar_id(std::string_view salt) { return toolkit::salt_id(kToolbarScope, salt); }

float toolbar_scale(const toolkit::Context& ui) { return theme::current_ui_scale(ui); }

// A glyph (or text) label; the hover text, when given, goes on it.
toolkit::WidgetResponse toolbar_label(std::string_view text, float size, theme::Color32 color, std::string_view salt,
                                      std::string_view hover = {}) {
  const toolkit::WidgetResponse r = toolkit::label(text, size, color, toolbar_id(salt));
  if (!hover.empty()) toolkit::hover_text(r, hover);
  return r;
}

toolkit::WidgetResponse toolbar_mono_label(toolkit::Context& ui, std::string_view text, float size,
                                           theme::Color32 color, std::string_view salt, std::string_view hover = {},
                                           std::optional<std::pair<float, float>> exact = std::nullopt) {
  ImFont* mono = toolkit::font_for_size(ui, size, theme::FontFamily::Monospace);
  if (mono != nullptr) ImGui::PushFont(mono);
  const toolkit::WidgetResponse r =
      exact ? toolkit::label_exact(text, exact->first, exact->second, size, color, toolbar_id(salt))
            : toolkit::label(text, size, color, toolbar_id(salt));
  if (mono != nullptr) ImGui::PopFont();
  if (!hover.empty()) toolkit::hover_text(r, hover);
  return r;
}

// A popup under its button, at least `min_width` wide.
bool toolbar_begin_menu(toolkit::WidgetId id, const toolkit::Rect& button, float min_width) {
  if (!toolkit::is_popup_open(id)) return false;
  // Under the button, or above it when the button sits in the lower half
  // of the window (the timeline usually does), so the menu stays on screen.
  const bool upward = button.max_y > ImGui::GetIO().DisplaySize.y * 0.5f;
  ImGui::SetNextWindowPos(upward ? ImVec2(button.min_x, button.min_y - 2.0f) : ImVec2(button.min_x, button.max_y + 2.0f),
                          ImGuiCond_Always, upward ? ImVec2(0.0f, 1.0f) : ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(min_width, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  return ImGui::BeginPopupEx(static_cast<ImGuiID>(id), ImGuiWindowFlags_AlwaysAutoResize |
                                                           ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                                           ImGuiWindowFlags_NoSavedSettings);
}

bool toolbar_menu_entry(toolkit::Context& ui, std::uint32_t glyph, std::string_view label) {
  const std::string text = glyph != 0 ? components::icons::icon_label_text(glyph, label) : std::string(label);
  const bool chosen = ImGui::Selectable(text.c_str());
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  toolkit::record_widget_info(ui, {.id = ImGui::GetItemID(),
                                   .role = toolkit::WidgetRole::Button,
                                   .label = std::string(label),
                                   .bounds = {min.x, min.y, max.x, max.y}});
  return chosen;
}

void draw_add_layer_menu(toolkit::Context& ui, editor_state::EditorState& state, core::Composition& composition,
                         command::CommandHistory& history) {
  using controllers::TimelineController;
  const auto language = state.ui_language;
  if (toolbar_menu_entry(ui, kToolbarCameraGlyph, i18n::tr(language, "timeline.camera"))) {
    TimelineController::add_camera_layer(composition, history, state);
  }
  ImGui::Separator();
  ImGui::TextDisabled("%s", std::string(i18n::tr(language, "timeline.shape_section")).c_str());
  for (const ToolbarShape& shape : kToolbarShapes) {
    if (toolbar_menu_entry(ui, shape.glyph, shape.name)) TimelineController::add_layer(composition, history, state, shape.name);
  }
  ImGui::Separator();
  for (const core::ContentKind kind : kToolbarContentKinds) {
    core::Content content = core::Content::create_default(kind);
    const std::string label = i18n::content_descriptor_label(language, core::content_kind_name(kind));
    const std::uint32_t glyph = static_cast<std::uint32_t>(icons::ComponentIcon::for_content(content).glyph());
    ImGui::PushID(static_cast<int>(kind));
    if (toolbar_menu_entry(ui, glyph, label)) {
      TimelineController::add_layer_with_content(composition, history, state, label, std::move(content));
    }
    ImGui::PopID();
  }
}

void timeline_switch_row(toolkit::Context& ui, toolkit::MemoryKey column, std::string_view row_key,
                         std::string_view label, bool& value) {
  const components::KitTheme k = components::kit_theme(ui);
  const float field = std::clamp(toolkit::available_width() - 60.0f, 88.0f, 220.0f);
  const float width = std::min(components::resizable_field_column_width(ui, column, 112.0f), field);
  const toolkit::WidgetId handle = toolkit::salt_id(toolkit::salt_id(kToolbarScope, row_key), "field_divider");
  components::resizable_field_row(ui, label, width, field, k.color.text_secondary, k.color.accent,
                                  k.color.border_subtle, handle, static_cast<toolkit::MemoryKey>(handle + 1), column,
                                  [&] {
                                    const auto r = components::switch_sized_labeled(
                                        ui, row_key, components::switch_state(value), true, label);
                                    if (r.new_value) value = *r.new_value;
                                  });
}

void draw_settings_popover(toolkit::Context& ui, editor_state::EditorState& state, toolkit::MemoryKey column) {
  const auto language = state.ui_language;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 7.0f));
  timeline_switch_row(ui, column, "timeline-show-curves", i18n::tr(language, "timeline.curves"),
                      state.timeline.show_curves);
  timeline_switch_row(ui, column, "timeline-follow-playhead", i18n::tr(language, "timeline.follow_playhead"),
                      state.timeline.follow_playhead);
  timeline_switch_row(ui, column, "timeline-cache-priority", i18n::tr(language, "timeline.cache_priority"),
                      state.timeline_cache_priority);
  ImGui::Separator();
  const components::KitTheme k = components::kit_theme(ui);
  const float field = std::clamp(toolkit::available_width() - 60.0f, 88.0f, 220.0f);
  const float width = std::min(components::resizable_field_column_width(ui, column, 112.0f), field);
  const toolkit::WidgetId handle =
      toolkit::salt_id(toolkit::salt_id(kToolbarScope, "timeline-preview-resolution-row"), "field_divider");
  const std::string label(i18n::tr(language, "timeline.preview"));
  std::optional<std::size_t> chosen;
  components::resizable_field_row(
      ui, label, width, field, k.color.text_secondary, k.color.accent, k.color.border_subtle, handle,
      static_cast<toolkit::MemoryKey>(handle + 1), column, [&] {
        const std::array<components::RailStation, 4> stations = {{{"100%"}, {"75%"}, {"50%"}, {"25%"}}};
        const auto rail = components::rail_selector_labeled(
            ui, "timeline-preview-resolution",
            components::RailSelection::selected(preview_resolution_index(state.preview_resolution_percent)),
            stations, label);
        chosen = rail.new_index;
      });
  if (chosen) choose_preview_resolution(state, *chosen);
  ImGui::PopStyleVar();
}

}  // namespace

std::string timeline_time_readout(double seconds) { return fmt::format("{:.2f}s", seconds); }

std::string timeline_range_readout(const std::optional<std::pair<double, double>>& range, double duration) {
  if (!range) return "--";
  double d = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
  if (std::isnan(duration)) d = 0.0;
  auto clamp = [&](double v) { return std::min(std::max(v, 0.0), d); };
  const double in = clamp(range->first);
  const double out = clamp(range->second);
  if (!std::isfinite(in) || !std::isfinite(out) || !(out > in)) return "--";
  return fmt::format("{:.2f} - {:.2f}s", in, out);
}

std::string timeline_density_readout(float density) { return core::shortest_text(density * 100.0f) + "%"; }

void apply_timeline_zoom_slider(const core::Composition& composition, editor_state::EditorState& state, float value) {
  const float old = state.timeline.pixels_per_second;
  if (!(old > 0.0f)) return;
  system::navigation::view_command::ZoomBy zoom;
  zoom.factor = std::clamp(value, kToolbarMinZoom, kToolbarMaxZoom) / old;
  zoom.tab = editor_state::Tab::Timeline;
  (void)system::navigation::execute_view_command(composition, state, zoom);
}

void apply_timeline_density_slider(editor_state::EditorState& state, float value) {
  state.timeline.row_density = editor_state::clamp_row_density(value);
  state.repaint_requested = true;
}

void persist_timeline_density(editor_state::EditorState& state) {
  const auto saved = editor_state::persist_timeline_row_density(state.timeline.row_density);
  notify_preferences_save_result(state, saved ? std::nullopt : std::optional(saved.error().display_text()));
}

void choose_composition_tab(editor_state::EditorState& state, std::size_t index) {
  auto& tl = state.timeline;
  if (index >= tl.composition_tabs.size()) return;
  tl.composition_tabs.resize(index + 1);
  tl.composition = tl.composition_tabs[index].composition;
  if (tl.composition) state.intents.emplace_back(editor_state::editor_intent::SelectComposition{*tl.composition});
  state.selection.primary.reset();
  state.selection.layers.clear();
  state.repaint_requested = true;
}

bool timeline_add_layer_enabled(const editor_state::EditorState& state, bool has_composition,
                                std::uint64_t pass_number) {
  const auto& nav = state.frame.navigation;
  if (!has_composition || nav.pan_drag.active()) return false;
  return !(nav.last_navigation_pass && nav.last_navigation_pass->first == pass_number);
}

std::size_t preview_resolution_index(std::uint32_t percent) {
  for (std::size_t i = 0; i < kToolbarResolutions.size(); ++i) {
    if (kToolbarResolutions[i] == percent) return i;
  }
  return 0;
}

std::uint32_t preview_resolution_of_index(std::size_t index) {
  return index < kToolbarResolutions.size() ? kToolbarResolutions[index] : 100;
}

void choose_preview_resolution(editor_state::EditorState& state, std::size_t index) {
  const std::uint32_t before = state.preview_resolution_percent;
  const std::uint32_t after = std::clamp(preview_resolution_of_index(index), 25u, 100u);
  if (after == before) return;
  state.preview_resolution_percent = after;
  state.repaint_requested = true;
}

void draw_timeline_toolbar(toolkit::Context& ui, const system::UiRegion& region, editor_state::EditorState& state,
                           bool has_composition, core::Composition& composition, command::CommandHistory& history,
                           const TimelineStyle& style) {
  (void)region;
  const theme::AppTheme& th = theme::theme(ui);
  const auto language = state.ui_language;
  const float s = toolbar_scale(ui);
  const float icon = 12.0f * s;
  const float secondary = 11.5f * s;
  const float small = 10.5f * s;
  const float icon_button = std::max(24.0f * s, 24.0f);
  const auto dispatch = [&](actions::EditorAction action) {
    const auto context =
        actions::action_context(actions::ActionSource::PanelControl, false, false, state.focused_panel, state);
    (void)actions::dispatch_with_context(action, context, composition, state, history);
  };
  components::toolbar(ui, [&] {
    // 1. Add Layer.
    const bool add_enabled = timeline_add_layer_enabled(state, has_composition, system::pass_number(ui.imgui()));
    const std::string add_label(i18n::tr(language, "timeline.add_layer"));
    const auto add = components::icon_action_sized(ui, kToolbarAddLayerGlyph, std::nullopt, add_enabled, add_label,
                                                   icon_button, icon_button, icon);
    const toolkit::WidgetId add_menu = toolbar_id("add-layer-menu");
    if (add_enabled && add.clicked) toolkit::open_popup(add_menu);
    if (toolbar_begin_menu(add_menu, add.rect, 190.0f * s)) {
      if (add_enabled) draw_add_layer_menu(ui, state, composition, history);
      ImGui::EndPopup();
    }
    // 2. The hint, alone, without a composition.
    if (!has_composition) {
      toolbar_label(components::icons::icon_label_text(kToolbarCompositionGlyph, i18n::tr(language, "timeline.open_comp_hint")),
                    secondary, th.core.text_secondary, "open-comp-hint");
      return;
    }
    // 3. Play / Pause.
    const float play_size = std::max(icon_button, 28.0f);
    const bool playing = state.is_playing;
    const std::string play_label(playing ? i18n::tr(language, "timeline.pause") : i18n::tr(language, "timeline.play"));
    if (components::icon_action_sized(ui, playing ? kToolbarPauseGlyph : kToolbarPlayGlyph, std::nullopt, true,
                                      play_label, play_size, play_size, icon)
            .clicked) {
      dispatch(actions::EditorAction::TogglePlayback);
    }
    // 4. Time.
    toolbar_mono_label(ui, timeline_time_readout(state.current_time), secondary, th.core.text_primary, "time", {},
                       std::pair{58.0f, 20.0f});
    // 5. Range mirror.
    auto& tl = state.timeline;
    tl.in_out_range = composition.in_out_range;
    tl.loop_enabled = composition.loop_enabled;
    tl.synced_composition = composition.id;
    double duration = composition.config.duration;
    if (!(duration >= 0.0)) duration = 0.0;
    state.sync_loop_range_for_duration(duration);
    const double shown_duration = std::isinf(duration) ? 0.0 : duration;
    // 6-8. Loop, In, Out.
    const std::string loop_label(i18n::tr(language, "timeline.loop"));
    const toolkit::WidgetResponse loop = components::action_button_with_min_width(
        ui, kToolbarLoopGlyph, loop_label, tl.loop_enabled ? components::ActionKind::Primary : components::ActionKind::Secondary,
        true, i18n::tr(language, "timeline.loop_toggle_hint"), 0.0f);
    if (loop.clicked) dispatch(actions::EditorAction::ToggleLoop);
    if (components::action_button_with_min_width(ui, std::nullopt, i18n::tr(language, "timeline.in_button"),
                                                 components::ActionKind::Secondary, true,
                                                 i18n::tr(language, "timeline.set_in_point_hint"), 0.0f)
            .clicked) {
      dispatch(actions::EditorAction::SetInPoint);
    }
    if (components::action_button_with_min_width(ui, std::nullopt, i18n::tr(language, "timeline.out_button"),
                                                 components::ActionKind::Secondary, true,
                                                 i18n::tr(language, "timeline.set_out_point_hint"), 0.0f)
            .clicked) {
      dispatch(actions::EditorAction::SetOutPoint);
    }
    // 9. Range readout.
    toolbar_mono_label(ui, timeline_range_readout(tl.in_out_range, shown_duration), small, style.text_muted, "range");
    // 10. Zoom.
    const std::string zoom_hint(i18n::tr(language, "timeline.zoom"));
    toolbar_label(components::icons::glyph_text(kToolbarZoomGlyph), icon, style.text_muted, "zoom-glyph", zoom_hint);
    float zoom = tl.pixels_per_second;
    const auto zoom_slider = components::toolbar_slider(ui, zoom, kToolbarMinZoom, kToolbarMaxZoom, true, 72.0f);
    toolkit::hover_text(zoom_slider, zoom_hint);
    if (zoom_slider.changed) apply_timeline_zoom_slider(composition, state, zoom);
    // 11. Row height.
    const std::string density_hint(i18n::tr(language, "timeline.row_density_hint"));
    toolbar_label(components::icons::glyph_text(kToolbarDensityGlyph), icon, style.text_muted, "density-glyph",
                  density_hint);
    float density = tl.row_density;
    const auto density_slider = components::toolbar_slider(ui, density, 0.5f, 1.5f, false, 72.0f);
    toolkit::hover_text(density_slider, density_hint);
    if (density_slider.changed) apply_timeline_density_slider(state, density);
    if (density_slider.drag_stopped || (density_slider.clicked && !density_slider.dragged)) {
      persist_timeline_density(state);
    }
    toolbar_mono_label(ui, timeline_density_readout(tl.row_density), small, style.text_muted, "density-readout",
                       density_hint);
    // 12. Display settings.
    const std::string settings_label(i18n::tr(language, "timeline.settings"));
    const auto settings = components::icon_action_sized(ui, kToolbarSettingsGlyph, std::nullopt, true,
                                                        settings_label, icon_button, icon_button, 13.0f);
    const toolkit::WidgetId settings_menu = toolbar_id("settings-popover");
    if (settings.clicked) toolkit::open_popup(settings_menu);
    const auto column = static_cast<toolkit::MemoryKey>(toolkit::salt_id(settings_menu, "column"));
    const float column_width = components::resizable_field_column_width(ui, column, 112.0f);
    if (toolbar_begin_menu(settings_menu, settings.rect, std::clamp(column_width + 208.0f, 296.0f, 430.0f))) {
      draw_settings_popover(ui, state, column);
      ImGui::EndPopup();
    }
  });
}

void draw_composition_tab_bar(toolkit::Context& ui, editor_state::EditorState& state, const TimelineStyle& style) {
  auto& tabs = state.timeline.composition_tabs;
  if (tabs.empty()) return;
  const theme::AppTheme& th = theme::theme(ui);
  const float s = toolbar_scale(ui);
  const float secondary = 11.5f * s;
  std::optional<std::size_t> clicked;
  components::toolbar(ui, [&] {
    toolbar_label(components::icons::glyph_text(kToolbarCompositionGlyph), 12.0f * s, style.text_muted, "tabs-glyph");
    for (std::size_t i = 0; i < tabs.size(); ++i) {
      if (i > 0) {
        toolbar_label(components::icons::glyph_text(kToolbarTabSeparatorGlyph), 10.5f * s, style.text_muted,
                      fmt::format("tab-sep-{}", i));
      }
      const std::string& name = tabs[i].name;
      if (i + 1 == tabs.size()) {
        toolbar_label(name, secondary, th.core.text_primary, fmt::format("tab-{}", i));
        continue;
      }
      const toolkit::TextSize size = toolkit::measure_text(name, secondary);
      const auto r = toolkit::allocate_exact(size.width, size.height, toolbar_id(fmt::format("tab-{}", i)),
                                             toolkit::Sense::Click);
      if (toolkit::rect_visible(r.rect)) {
        toolkit::paint_text(r.rect.min_x, r.rect.min_y, name, secondary, th.core.icon_active, toolkit::clip_rect());
      }
      toolkit::record_widget_info(ui, {.id = r.id, .role = toolkit::WidgetRole::Button, .label = name});
      if (r.clicked) clicked = i;
    }
  });
  if (clicked) choose_composition_tab(state, *clicked);
}

}  // namespace quorble::ui::panels::timeline
