#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/text/char_layout.h"
#include "core/text/font_file.h"
#include "core/text/text_props.h"

// Text layout: a text layer's evaluated layout inputs become one CharLayout
// per character (line breaks excluded), in layout space (y up, first
// baseline at y = 0, later lines at negative y).
//
// Two roads: the plain one lays the whole text out with one font; the styled
// one gives every character the font, size, tracking, baseline shift, bold
// and italic of its style run and shapes runs of equal font and style.

namespace quorble::core::text {

// True when the styled road is needed: bold or italic asked for, or a style
// run that sets a font, size, tracking, baseline shift, bold or italic.
// Paint-only runs keep the plain road.
bool needs_styled_layout(const TextProps& props);

// Lays the text out on the road `needs_styled_layout` picks, then places it
// on the text path (horizontal layout only). `character_offsets` shifts the
// character at each char_index through the visible characters (missing
// entries count as 0); `extra_tracking` is added to every character's
// tracking, in thousandths of the font size. Font files are read through
// `fonts`, which keeps every file it reads (a failed read as empty bytes,
// logged once). Absent when no font can be found, read or opened; an empty
// text gives an empty list.
std::optional<std::vector<CharLayout>> layout_text_with_character_offsets(
    const TextProps& props, FontCache& fonts, std::span<const std::int32_t> character_offsets,
    float extra_tracking);

// The plain road alone: the font is `font_path`, or the system fallback
// font when it is absent; layer-wide baseline shift is not applied.
std::optional<std::vector<CharLayout>> layout_plain_text_with_character_offsets(
    const TextProps& props, FontCache& fonts, std::span<const std::int32_t> character_offsets,
    float extra_tracking);

// The styled road alone.
std::optional<std::vector<CharLayout>> layout_rich_text_with_character_offsets(
    const TextProps& props, FontCache& fonts, std::span<const std::int32_t> character_offsets,
    float extra_tracking);

// An estimate of the laid-out bounds that needs no font (0.6 em per ASCII
// character, 1 em otherwise), for when no outline can be made.
LayoutRect measure_text_bounds(const TextProps& props);

}  // namespace quorble::core::text
