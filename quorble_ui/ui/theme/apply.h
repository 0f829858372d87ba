#pragma once

// Theme application: turns theme tokens into the toolkit's look and keeps
// the current theme, the UI scale and the reduced-motion flag in the
// context's memory (for the whole run, never saved).

#include "editor_state/ui_settings.h"
#include "ui/theme/tokens.h"

namespace quorble::editor_state {
struct EditorState;
class WindowHandle;
}  // namespace quorble::editor_state

namespace quorble::ui::toolkit {
class Context;
struct Style;
}  // namespace quorble::ui::toolkit

namespace quorble::ui::theme {

inline constexpr float kMinUiScale = 0.85f;
inline constexpr float kMaxUiScale = 2.0f;
inline constexpr float kMaxAutomaticUiScale = 1.0f;
// A scale closer than this to the current one is not applied.
inline constexpr float kUiScaleApplyThreshold = 0.01f;

// The current theme; the default-density theme (built anew each call) when
// none was applied.
AppTheme theme(const toolkit::Context& context);

// Installs the theme's visuals and spacing and makes it the current theme.
void apply_theme(toolkit::Context& context, const AppTheme& theme);
// Builds the theme for the scale (reading the theme file again), applies it
// and records the scale. Does not clamp.
void apply_ui_scale(toolkit::Context& context, float scale);
// 1.0 when no scale was recorded.
float current_ui_scale(const toolkit::Context& context);

// The scale the window's size asks for: between 0.85 and 1.0 against a
// 1280 x 720 reference, times 0.96 on displays of factor 1.5 or more.
float automatic_ui_scale(uint32_t physical_width, uint32_t physical_height, double scale_factor);
// The scale of the mode: the manual scale clamped (1.0 when not finite), or
// the automatic one.
float ui_scale_for_mode(editor_state::UiScaleMode mode, float manual_scale, float automatic_scale);

// Writes `effective_ui_scale` and applies the scale when it moved by 0.01 or
// more.
void update_ui_scale_for_window(toolkit::Context& context, const editor_state::WindowHandle& window,
                                editor_state::EditorState& state);

// Records the flag; the animation time becomes 0 s (reduced) or 0.12 s.
void set_reduced_motion(toolkit::Context& context, bool reduced);
// 0 when reduced motion is on, else `seconds`.
float motion_duration(const toolkit::Context& context, float seconds);

// The style record the theme gives (visuals, spacing, scroll bars and text
// styles), over `base`.
void apply_theme_to_style(const AppTheme& theme, toolkit::Style& base);

}  // namespace quorble::ui::theme
