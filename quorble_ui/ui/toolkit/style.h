#pragma once

// Our own record of the UI's look, in the theme's terms (premultiplied
// colours, points). Tests and widgets read it; one adapter maps it onto Dear
// ImGui's style, converting the colours to straight alpha there and nowhere
// else.

#include <cstdint>

#include "ui/theme/color.h"
#include "ui/theme/style.h"

struct ImGuiContext;
struct ImVec4;

namespace quorble::ui::toolkit {

using theme::Color32;

struct Stroke {
  float width = 0.0f;
  Color32 color;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

// How a widget looks in one interaction state.
struct WidgetVisuals {
  Color32 fill;
  Color32 weak_fill;
  Stroke background_stroke{1.0f, {60, 60, 60, 255}};
  Stroke foreground_stroke{1.0f, {140, 140, 140, 255}};
  float corner_radius = 2.0f;
  friend bool operator==(const WidgetVisuals&, const WidgetVisuals&) = default;
};

struct Shadow {
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float blur = 0.0f;
  float spread = 0.0f;
  Color32 color;
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

enum class HandleShape : uint8_t { Circle, Rect };

struct ScrollStyle {
  bool floating = true;
  bool foreground_color = true;
  float bar_width = 10.0f;
  float handle_min_length = 12.0f;
  float bar_inner_margin = 4.0f;
  float bar_outer_margin = 0.0f;
  float floating_width = 2.0f;
  float floating_allocated_width = 0.0f;
  float dormant_background_opacity = 0.0f;
  float active_background_opacity = 0.4f;
  float interact_background_opacity = 0.7f;
  float dormant_handle_opacity = 0.0f;
  float active_handle_opacity = 0.6f;
  float interact_handle_opacity = 1.0f;
  friend bool operator==(const ScrollStyle&, const ScrollStyle&) = default;
};

struct Visuals {
  bool dark_mode = true;
  Color32 window_fill{27, 27, 27, 255};
  Color32 panel_fill{27, 27, 27, 255};
  Color32 extreme_bg{10, 10, 10, 255};
  Color32 code_bg{64, 64, 64, 255};
  Color32 text_edit_bg{10, 10, 10, 255};
  Color32 faint_bg{5, 5, 5, 255};
  Color32 hyperlink{90, 170, 255, 255};
  Color32 warn_fg{255, 143, 0, 255};
  Color32 error_fg{255, 0, 0, 255};
  Color32 selection_fill{0, 92, 128, 255};
  Stroke selection_stroke{1.0f, {192, 222, 255, 255}};
  bool override_text_color = false;
  uint8_t window_corner_radius = 6;
  uint8_t menu_corner_radius = 6;
  Shadow popup_shadow{6.0f, 10.0f, 8.0f, 0.0f, {0, 0, 0, 96}};
  HandleShape handle_shape = HandleShape::Circle;
  WidgetVisuals noninteractive;
  WidgetVisuals inactive;
  WidgetVisuals hovered;
  WidgetVisuals active;
  WidgetVisuals open;
  friend bool operator==(const Visuals&, const Visuals&) = default;
};

struct Spacing {
  float item_spacing_x = 8.0f;
  float item_spacing_y = 3.0f;
  float button_padding_x = 4.0f;
  float button_padding_y = 1.0f;
  float interact_size_x = 40.0f;
  float interact_size_y = 18.0f;
  float indent = 18.0f;
  ScrollStyle scroll;
  friend bool operator==(const Spacing&, const Spacing&) = default;
};

struct Style {
  Visuals visuals;
  Spacing spacing;
  theme::UiStyle text;
  // Seconds a widget's open, close or hover transition takes.
  float animation_time = 1.0f / 12.0f;
  // Labels of plain text cannot be selected with the pointer.
  bool interactive_labels = false;
  friend bool operator==(const Style&, const Style&) = default;
};

// The one place where a premultiplied colour becomes the straight-alpha
// colour the toolkit's vertices carry.
ImVec4 straight_alpha(Color32 premultiplied);

// Maps the record onto the toolkit context's style (colours, spacing,
// rounding, scroll bars).
void install_style(const Style& style, ImGuiContext* context);

}  // namespace quorble::ui::toolkit
