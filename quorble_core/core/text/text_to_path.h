#pragma once

#include <optional>
#include <span>

#include "core/text/char_layout.h"
#include "core/text/font_file.h"
#include "core/text/text_props.h"
#include "core/types/path.h"

// Text to path: every glyph outline of a laid-out text as one path in layout
// space (y up). The layer bounds of a text layer and the conversion of a text
// layer into a path layer read it.

namespace quorble::core::text {

// Each record's outline moved to its position, in record order. Rotation is
// already in the outlines (path placement turned them) and faux bold is not
// drawn: the path holds the bare glyph outlines. No glyphs give an empty path.
[[nodiscard]] Path glyph_outlines_to_path(std::span<const CharLayout> layout);

// Lays `props` out (no character offsets) and joins its glyph outlines.
// Absent exactly when the layout is (no font, unreadable font, a face that
// cannot be opened); a text of spaces gives a present, empty path.
[[nodiscard]] std::optional<Path> text_to_path(const TextProps& props, FontCache& fonts, float extra_tracking);

}  // namespace quorble::core::text
