#pragma once

// Japanese fonts carry a large line gap that would push every line of mixed
// text apart; it is folded into the ascender and descender (half each, the
// odd unit going up) before the font is registered.

#include <cstdint>
#include <vector>

namespace quorble::ui::renderer {

// Rewrites the 'hhea' and 'OS/2' (typographic) metrics of face 0 in place.
// Bytes that do not parse as a font face are left alone, as is a triple
// whose gap is not positive or whose new values would not fit 16 bits.
void fold_line_gap(std::vector<uint8_t>& font);

}  // namespace quorble::ui::renderer
