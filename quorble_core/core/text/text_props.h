#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/text/char_layout.h"
#include "core/types/enums.h"
#include "core/types/text_style.h"
#include "core/types/vec.h"

// Everything one text layout depends on, and nothing applied after layout
// (paints, animators, transform). Render preparation fills it from a text
// layer's evaluated properties; its hash keys the cached glyph meshes.

namespace quorble::core::text {

// Defaults are those of a new text layer.
struct TextProps {
  std::string text;
  // Evaluated style runs; indices count characters of `text` including
  // line breaks.
  std::vector<TextStyleRun> style_runs;
  // A font reference: a file path, optionally followed by "?index=" and the
  // face number inside a collection. Absent when empty.
  std::optional<std::string> font_path;
  // Not read by the layout: callers resolve the layer's family into
  // `font_path` beforehand. Absent when empty.
  std::optional<std::string> font_family;
  // Absent when the evaluated path has no segments.
  std::optional<TextPathProps> text_path;
  Vec2 content_offset{};
  float font_size = 48.0f;
  // Factor of the font size.
  float line_height = 1.2f;
  // Thousandths of the font size.
  float tracking = 0.0f;
  // Layout units.
  float baseline_shift = 0.0f;
  bool kerning = true;
  TextLayoutMode layout_mode = TextLayoutMode::Horizontal;
  bool bold = false;
  bool italic = false;
  TextAlign align = TextAlign::Left;
  TextVerticalAlign vertical_align = TextVerticalAlign::FontCenter;

  friend bool operator==(const TextProps&, const TextProps&) = default;
};

}  // namespace quorble::core::text
