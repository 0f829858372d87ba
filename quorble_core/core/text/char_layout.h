#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/types/path.h"
#include "core/types/vec.h"

// Laid-out text: one record per character, read by text preparation, text
// animation, path placement, text to path and the layer bounds.
//
// Layout space is the font's own design space: y points up, the first line's
// baseline is y = 0 and later lines go to negative y, so glyph outlines are
// never mirrored. Lengths are layer pixels at scale 1.

namespace quorble::core::text {

// Axis-aligned box in layout units.
struct LayoutRect {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;

  friend constexpr bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// One laid-out character. A character the font cannot draw keeps its record
// (and its advance) with no bounds and an empty outline.
struct CharLayout {
  // Glyph box relative to `position`, after italic skew and path rotation.
  std::optional<LayoutRect> bounds;
  // Word number over the whole text; absent for word separators.
  std::optional<std::size_t> word_index;
  // Glyph outline relative to `position`, y up, skew and path rotation applied.
  std::vector<PathSegment> outline;
  // Glyph origin (left end of its baseline), content offset and path
  // placement included.
  Vec2 position{};
  // Baseline direction (cos, sin); only text on a path with perpendicular
  // orientation turns it.
  Vec2 rotation{1.0f, 0.0f};
  // Index among the characters without line breaks (per-character values
  // such as character offsets use it).
  std::size_t char_index = 0;
  // Index in the text including line breaks (style runs use it).
  std::size_t text_index = 0;
  // Line, or column in vertical layout.
  std::size_t line_index = 0;
  // The character as shown, after its character offset.
  char32_t character = U' ';
  // Horizontal advance without tracking.
  float advance = 0.0f;
  float font_size = 0.0f;
  // Faux-bold spread: the glyph is drawn twice, shifted by -b/2 and +b/2
  // along x. 0 for regular characters.
  float bold_stroke = 0.0f;
  // Unicode White_Space of the source character (before its offset).
  bool is_whitespace = false;

  friend bool operator==(const CharLayout&, const CharLayout&) = default;
};

// Faux-bold spread of a bold character of the given size; thin text still
// gets a visible spread.
[[nodiscard]] inline float faux_bold_stroke(float font_size) noexcept {
  const float b = 0.018f * font_size;
  return b > 0.35f ? b : 0.35f;
}

// A glyph of styled text before it is placed on its line.
struct RichGlyph {
  std::optional<LayoutRect> bounds;
  std::string font_path;
  std::vector<PathSegment> outline;
  std::size_t text_index = 0;
  std::size_t char_index = 0;
  // Offset the shaper gave the glyph.
  Vec2 shaping_offset{};
  char32_t source_character = U' ';
  char32_t shown_character = U' ';
  std::uint32_t face_index = 0;
  float font_size = 0.0f;
  float tracking = 0.0f;
  float baseline_shift = 0.0f;
  float advance = 0.0f;
  float ascent = 0.0f;
  // Negative below the baseline.
  float descent = 0.0f;
  bool bold = false;
  bool italic = false;

  friend bool operator==(const RichGlyph&, const RichGlyph&) = default;
};

// What shaping yields for one character.
struct ShapedCharMetrics {
  float advance = 0.0f;
  Vec2 offset{};
  // False for characters that no shaped glyph reached (the middle of a
  // ligature, a character the font dropped).
  bool shaped = false;
};

// The path a text layer follows, part of its layout inputs.
struct TextPathProps {
  Path path;
  bool reverse = false;
  bool perpendicular = false;
  // Spread each line evenly over the range between the margins.
  bool force_alignment = false;
  float first_margin = 0.0f;
  float last_margin = 0.0f;

  friend bool operator==(const TextPathProps&, const TextPathProps&) = default;
};

}  // namespace quorble::core::text
