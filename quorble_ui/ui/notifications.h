#pragma once

// The notification stack ("toasts") in the window's bottom-right corner,
// above everything else: sorted by rank and age, fading in and out, closed
// by their own button or at the end of their lifetime.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor_state/editor_state.h"
#include "ui/theme/color.h"

namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui {

inline constexpr float kToastFadeInSecs = 0.14f;
inline constexpr float kToastFadeOutSecs = 0.28f;

// Opacity of a toast `elapsed` seconds old that lives `duration` seconds,
// with the given fade times (0 = no fade).
float toast_opacity(float elapsed, float duration, float fade_in, float fade_out);
// Each premultiplied channel times `alpha`, rounded, at most 255.
theme::Color32 faded(theme::Color32 color, float alpha);

// Draws the stack and drops expired and closed toasts. Call once per frame
// after the editor UI, inside the toolkit pass.
void draw_notifications(toolkit::Context& ui, editor_state::EditorState& state);

// A failed preferences save is logged and shown as a warning; success does
// nothing.
void notify_preferences_save_result(editor_state::EditorState& state, std::optional<std::string> error);

// Where each card was drawn in the last frame, top to bottom: for tests
// and for pointing at a card.
struct ToastCardLayout {
  std::uint64_t id = 0;
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
  float close_x = 0.0f, close_y = 0.0f;  // centre of the close button
  float alpha = 1.0f;
};
std::vector<ToastCardLayout> last_toast_layout(const toolkit::Context& ui);

}  // namespace quorble::ui
