#include "ui/theme/apply.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "core/base/log_target.h"
#include "editor_state/editor_state.h"
#include "editor_state/window.h"
#include "ui/toolkit/context.h"

namespace quorble::ui::theme {

namespace {

// Memory keys of this module's entries.
constexpr toolkit::MemoryKey kThemeKey = 0x7468656d65000001ULL;
constexpr toolkit::MemoryKey kUiScaleKey = 0x7468656d65000002ULL;
constexpr toolkit::MemoryKey kReducedMotionKey = 0x7468656d65000003ULL;

constexpr float kMotionOnAnimationTime = 0.12f;

spdlog::logger& apply_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::target_logger("quorble_ui::ui::theme::apply");
  return *logger;
}

toolkit::WidgetVisuals widget(Color32 fill, toolkit::Stroke background, Color32 foreground) {
  toolkit::WidgetVisuals w;
  w.fill = fill;
  w.weak_fill = fill;
  w.background_stroke = background;
  w.foreground_stroke = {1.0f, foreground};
  w.corner_radius = 1.0f;
  return w;
}

}  // namespace

void apply_theme_to_style(const AppTheme& t, toolkit::Style& style) {
  const CoreTokens& c = t.core;
  toolkit::Visuals& v = style.visuals;
  v = toolkit::Visuals{};  // the toolkit's own dark visuals
  v.dark_mode = true;
  v.window_fill = c.surface_panel;
  v.panel_fill = c.surface_panel;
  v.extreme_bg = c.surface_base;
  v.code_bg = c.surface_base;
  v.text_edit_bg = c.input_bg;
  v.faint_bg = c.surface_raised;
  v.hyperlink = c.accent;
  v.warn_fg = c.warning;
  v.error_fg = c.error;
  v.selection_fill = c.selection_fill;
  v.selection_stroke = {0.0f, c.selection_stroke};
  v.override_text_color = false;
  const float radius = std::clamp(std::trunc(t.density.corner_radius), 0.0f, 255.0f);
  v.window_corner_radius = static_cast<uint8_t>(radius);
  v.menu_corner_radius = static_cast<uint8_t>(radius);
  v.popup_shadow = {0.0f, 3.0f, 10.0f, 0.0f, {0, 0, 0, 64}};
  v.handle_shape = toolkit::HandleShape::Circle;
  toolkit::WidgetVisuals noninteractive = widget(c.surface_base, v.noninteractive.background_stroke, c.text_primary);
  v.noninteractive = noninteractive;
  v.inactive = widget(c.surface_raised, {1.0f, c.border_subtle}, c.text_primary);
  v.hovered = widget(c.surface_hover, {1.0f, c.border_strong}, c.text_primary);
  v.active = widget(c.surface_active, {1.0f, c.border_strong}, c.text_primary);
  v.open = widget(c.surface_hover, {1.0f, c.border_strong}, c.text_primary);

  toolkit::Spacing& s = style.spacing;
  s.item_spacing_x = t.density.item_spacing.x;
  s.item_spacing_y = t.density.item_spacing.y;
  s.button_padding_x = t.density.button_padding.x;
  s.button_padding_y = t.density.button_padding.y;
  s.interact_size_x = t.density.control_size.x;
  s.interact_size_y = std::max(t.density.control_size.y, t.density.row_height);
  s.indent = t.density.indent;
  s.scroll = toolkit::ScrollStyle{.floating = true,
                                  .foreground_color = false,
                                  .bar_width = 6.0f,
                                  .handle_min_length = 12.0f,
                                  .bar_inner_margin = 2.0f,
                                  .bar_outer_margin = 0.0f,
                                  .floating_width = 6.0f,
                                  .floating_allocated_width = 0.0f,
                                  .dormant_background_opacity = 0.6f,
                                  .active_background_opacity = 0.6f,
                                  .interact_background_opacity = 0.6f,
                                  .dormant_handle_opacity = 0.8f,
                                  .active_handle_opacity = 0.8f,
                                  .interact_handle_opacity = 0.8f};
  t.apply_text_styles(style.text);
}

AppTheme theme(const toolkit::Context& context) {
  AppTheme out;
  if (context.visit<AppTheme>(kThemeKey, [&](const AppTheme& stored) { out = stored; })) return out;
  return AppTheme::dark_with_density(ThemeDensity::for_scale(1.0f));
}

void apply_theme(toolkit::Context& context, const AppTheme& t) {
  context.update_style([&](toolkit::Style& style) { apply_theme_to_style(t, style); });
  context.set(kThemeKey, t);
}

void apply_ui_scale(toolkit::Context& context, float scale) {
  const AppTheme t = AppTheme::dark_with_density(ThemeDensity::for_scale(scale));
  apply_theme(context, t);
  context.set(kUiScaleKey, scale);
}

float current_ui_scale(const toolkit::Context& context) {
  return context.get<float>(kUiScaleKey).value_or(1.0f);
}

float automatic_ui_scale(uint32_t physical_width, uint32_t physical_height, double scale_factor) {
  const double w = physical_width / scale_factor;
  const double h = physical_height / scale_factor;
  float scale = 1.0f;
  if (w > 0.0 && h > 0.0) {
    scale = static_cast<float>(std::min(w / 1280.0, h / 720.0));
    scale = std::clamp(scale, kMinUiScale, kMaxAutomaticUiScale);
  }
  if (scale_factor >= 1.5) scale = std::max(scale * 0.96f, kMinUiScale);
  return scale;
}

float ui_scale_for_mode(editor_state::UiScaleMode mode, float manual_scale, float automatic_scale) {
  if (mode == editor_state::UiScaleMode::Manual) {
    return std::isfinite(manual_scale) ? std::clamp(manual_scale, kMinUiScale, kMaxUiScale) : 1.0f;
  }
  return automatic_scale;
}

void update_ui_scale_for_window(toolkit::Context& context, const editor_state::WindowHandle& window,
                                editor_state::EditorState& state) {
  const editor_state::PhysicalSize size = window.inner_size();
  const float automatic = automatic_ui_scale(size.width, size.height, window.scale_factor());
  const float scale = ui_scale_for_mode(state.ui_scale_mode, state.ui_scale, automatic);
  state.effective_ui_scale = scale;
  if (std::fabs(scale - current_ui_scale(context)) < kUiScaleApplyThreshold) return;
  apply_ui_scale(context, scale);
  apply_log().info("UI scale updated: {:.2f}x ({})", scale,
               state.ui_scale_mode == editor_state::UiScaleMode::Manual ? "Manual" : "Auto");
}

void set_reduced_motion(toolkit::Context& context, bool reduced) {
  if (context.get<bool>(kReducedMotionKey) == reduced) return;
  context.set(kReducedMotionKey, reduced);
  context.update_style([&](toolkit::Style& style) {
    style.animation_time = reduced ? 0.0f : kMotionOnAnimationTime;
  });
}

float motion_duration(const toolkit::Context& context, float seconds) {
  return context.get<bool>(kReducedMotionKey).value_or(false) ? 0.0f : seconds;
}

}  // namespace quorble::ui::theme
