#pragma once

// Rich text as plain data: one text cut into sections, each with its own
// font family, size and colour. Widgets that accept text take it and lay it
// out with the baked fonts of the section's family and size.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quorble::ui::toolkit {

enum class TextVAlign : uint8_t { Top, Center, Bottom };

struct TextFormat {
  std::string family;  // "proportional", "monospace" or a named family
  float size = 13.0f;  // points
  // Straight RGBA8; nothing means the colour of the widget that draws it.
  std::optional<uint32_t> color;
  std::optional<uint32_t> background;
  float extra_letter_spacing = 0.0f;
  bool underline = false;
  bool strikethrough = false;
  TextVAlign valign = TextVAlign::Center;

  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

struct TextSection {
  std::size_t byte_start = 0;  // into TextLayout::text
  std::size_t byte_end = 0;
  TextFormat format;

  friend bool operator==(const TextSection&, const TextSection&) = default;
};

struct TextLayout {
  std::string text;
  std::vector<TextSection> sections;
  float wrap_width = std::numeric_limits<float>::infinity();  // no limit
  bool wrap = false;

  // Appends text in one format as a new section.
  void append(std::string_view piece, TextFormat format);
};

inline void TextLayout::append(std::string_view piece, TextFormat format) {
  const std::size_t start = text.size();
  text.append(piece);
  sections.push_back({start, text.size(), std::move(format)});
}

}  // namespace quorble::ui::toolkit
