#pragma once

// The icon glyphs the kit draws, by code point of the icon font. Until the
// icon font is part of the UI's fonts, a glyph the font lacks is drawn as a
// plain-text stand-in.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorble::ui::components::icons {

inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kAlertCircle = 0xEA05;
inline constexpr uint32_t kCheck = 0xEA5E;
inline constexpr uint32_t kChevronDown = 0xEA5F;
inline constexpr uint32_t kChevronRight = 0xEA61;
inline constexpr uint32_t kInfoCircle = 0xEAC5;
inline constexpr uint32_t kLayoutAlignCenter = 0xEACE;
inline constexpr uint32_t kLayoutAlignLeft = 0xEACF;
inline constexpr uint32_t kLayoutAlignRight = 0xEAD1;
inline constexpr uint32_t kSearch = 0xEB1C;
inline constexpr uint32_t kStar = 0xEB2E;
inline constexpr uint32_t kX = 0xEB55;

// The text that draws the glyph: the code point when the font has it,
// otherwise a stand-in of plain text.
std::string glyph_text(uint32_t code_point);
// The glyph, a blank and the label (the icon font's label form).
std::string icon_label_text(uint32_t code_point, std::string_view label);

}  // namespace quorble::ui::components::icons
