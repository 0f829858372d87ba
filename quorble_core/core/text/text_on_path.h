#pragma once

#include <span>
#include <vector>

#include "core/text/char_layout.h"
#include "core/text/text_props.h"
#include "core/types/enums.h"
#include "core/types/path.h"
#include "core/types/vec.h"

// Text on a path: after straight layout, each character's distance from its
// line's start becomes a distance along the path and its vertical offset a
// displacement along the path's normal.

namespace quorble::core::text {

// One point of the flattened path; the tangent is a unit vector or (0, 0).
struct TextPathSample {
  Vec2 position{};
  Vec2 tangent{};

  friend constexpr bool operator==(const TextPathSample&, const TextPathSample&) = default;
};

// The polyline a text follows: only the first subpath that has length is
// used; curves are flattened into 64 samples each; a corner keeps two samples
// at one point (incoming and outgoing direction).
[[nodiscard]] std::vector<TextPathSample> sample_text_path(const Path& path);

// Whether the text wraps around the path: the first drawn subpath ends with a
// Close.
[[nodiscard]] bool is_text_path_closed(const Path& path) noexcept;

// Moves laid-out characters onto the path (horizontal layout only; the
// caller skips vertical layout). Changes position, rotation, outline and
// bounds in place. A path without length or without drawing segments leaves
// the characters as they are; characters before the start or beyond the end
// of an open path continue along the straight extensions of its ends.
void place_characters_on_path(std::span<CharLayout> chars, const TextPathProps& text_path,
                              TextAlign align, Vec2 content_offset);

// The last step of laying out `props`: places the records on its path when
// the layout is horizontal and a path is present; vertical text ignores it.
void apply_text_path(std::span<CharLayout> chars, const TextProps& props);

}  // namespace quorble::core::text
