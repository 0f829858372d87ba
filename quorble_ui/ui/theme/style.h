#pragma once

// The style record the UI draws with, of which the theme sets the text
// styles. It is the program's own record; the UI toolkit shim maps it onto
// Dear ImGui.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorble::ui::theme {

enum class FontFamily : std::uint8_t { Proportional, Monospace };

// A font by size in points and family.
struct FontId {
  float size = 12.5f;
  FontFamily family = FontFamily::Proportional;
  friend bool operator==(const FontId&, const FontId&) = default;
};

enum class TextStyle : std::uint8_t { Small, Body, Monospace, Button, Heading };
inline constexpr std::size_t kTextStyleCount = 5;

struct UiStyle {
  // The font of each text style, indexed by TextStyle.
  std::array<FontId, kTextStyleCount> text_styles = {
      FontId{9.0f, FontFamily::Proportional},   // Small
      FontId{12.5f, FontFamily::Proportional},  // Body
      FontId{12.0f, FontFamily::Monospace},     // Monospace
      FontId{12.5f, FontFamily::Proportional},  // Button
      FontId{18.0f, FontFamily::Proportional},  // Heading
  };

  FontId& text_style(TextStyle style) { return text_styles[static_cast<std::size_t>(style)]; }
  const FontId& text_style(TextStyle style) const { return text_styles[static_cast<std::size_t>(style)]; }
};

}  // namespace quorble::ui::theme
