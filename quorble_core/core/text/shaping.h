#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/text/char_layout.h"

// Shaping one run of text with one face: how far each character advances
// and how its glyph is offset, with ligatures switched off so that every
// character keeps a glyph of its own.

namespace quorble::core::text {

// One record per character (code point) of `text`, which must be valid
// UTF-8. Script, language and direction are guessed from the text; the liga
// and clig features are off, and kern too when `kerning` is false. `scale`
// is layout units per font unit. An empty text gives an empty list; a face
// that cannot be opened gives nothing.
std::optional<std::vector<ShapedCharMetrics>> shape_horizontal_metrics(std::span<const std::uint8_t> font_bytes,
                                                                       std::uint32_t face_index,
                                                                       std::string_view text, bool kerning,
                                                                       float scale);

// The advances alone, at a font size (scale = size / units per em).
std::optional<std::vector<float>> shape_horizontal_advances(std::span<const std::uint8_t> font_bytes,
                                                            std::uint32_t face_index, std::string_view text,
                                                            bool kerning, float font_size);

}  // namespace quorble::core::text
