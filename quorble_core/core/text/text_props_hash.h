#pragma once

#include <cstdint>

#include "core/text/text_props.h"

namespace quorble::core::text {

// XXH3-64 (seed 0) of everything a layout depends on: the text, the layout
// numbers and switches, the offset, the path (as compact JSON) and the style
// runs (as compact JSON), then the font path ("system_default" when absent).
// `font_family` takes no part: callers resolve it into `font_path` first.
// Keys the cached glyph meshes, so the byte order is fixed.
std::uint64_t hash_text_props(const TextProps& props);

}  // namespace quorble::core::text
