#include "core/text/text_to_path.h"

#include <cstddef>

#include "core/text/text_layout.h"

namespace quorble::core::text {

Path glyph_outlines_to_path(std::span<const CharLayout> layout) {
  std::size_t total = 0;
  for (const CharLayout& ch : layout) total += ch.outline.size();
  Path path;
  path.segments.reserve(total);
  for (const CharLayout& ch : layout) {
    for (PathSegment seg : ch.outline) {
      const std::size_t n = PathSegment::point_count(seg.kind);
      for (std::size_t i = 0; i < n; ++i) seg.points[i] = seg.points[i] + ch.position;
      path.segments.push_back(seg);
    }
  }
  return path;
}

std::optional<Path> text_to_path(const TextProps& props, FontCache& fonts, float extra_tracking) {
  const std::optional<std::vector<CharLayout>> layout =
      layout_text_with_character_offsets(props, fonts, {}, extra_tracking);
  if (!layout) return std::nullopt;
  return glyph_outlines_to_path(*layout);
}

}  // namespace quorble::core::text
