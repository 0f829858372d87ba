#pragma once

// The widget kit's view of the theme: the token names the widgets use,
// mapped once onto the theme's density fields (values unchanged), and the
// colour arithmetic every widget shares. Colours stay premultiplied; a
// factor multiplies all four channels, each rounded half away from zero and
// capped at 255.

#include "ui/theme/tokens.h"

namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::components {

using theme::Color32;

struct KitTheme {
  float control_height = 24.0f;       // max(24 s, 24)
  float icon_button_width = 24.0f;    // max(24 s, 24)
  float icon_button_height = 24.0f;   // max(24 s, 24)
  float icon_size = 12.0f;            // 12 s
  float font_size_body = 12.5f;       // 12.5 s
  float font_size_small = 11.5f;      // 11.5 s
  float font_size_detail = 10.5f;     // 10.5 s
  float font_size_heading = 14.0f;    // 14 s
  float row_min_height = 20.0f;       // 20 s
  float label_width = 90.0f;          // 90 s
  float axis_label_width = 18.0f;     // 18 s
  float value_field_min_width = 56.0f;  // 56 s
  theme::CoreTokens color;

  // The UI scale s.
  float scale() const { return font_size_body / 12.5f; }
  // The property row height h = max(row_min_height, control_height).
  float row_height() const { return control_height > row_min_height ? control_height : row_min_height; }
};

KitTheme kit_theme(const theme::AppTheme& theme);
// The current theme of the context, in the kit's names.
KitTheme kit_theme(const toolkit::Context& context);

// All four channels × factor, rounded half away from zero, at most 255.
Color32 scale_color(Color32 c, float factor);
// The look of a disabled widget: × 0.42.
inline Color32 dimmed(Color32 c) { return scale_color(c, 0.42f); }
inline constexpr Color32 kWhite{255, 255, 255, 255};

}  // namespace quorble::ui::components
