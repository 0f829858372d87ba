#pragma once

// The CPU half of the direct mask: the evaluated path stack of a layer turned
// into one byte of coverage per pixel of the layer's effect texture, the
// items combined in stack order and the edge optionally feathered. Pure
// functions; the GPU pass (direct_mask.h) uploads the result.

#include <cstdint>
#include <vector>

#include "core/types/path.h"

namespace quorble::render {

// The layer's bounds in its own units, the units of the path points.
struct MaskBounds {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
};

// Whether any item takes part: enabled and with at least one segment.
bool mask_has_drawing_items(const core::PathStack& stack) noexcept;

// width x height coverage bytes, row after row; row 0 lies at the bounds'
// maximum y. Each drawing item is filled with anti-aliasing under the
// non-zero rule and combined into the running mask (the first item sets it,
// whatever its operation). A soft edge above zero (layer units) becomes a box
// feather per axis. Empty when no item draws. Width and height count as at
// least 1.
std::vector<std::uint8_t> rasterize_mask_coverage(const core::PathStack& stack,
                                                  const MaskBounds& bounds, std::uint32_t width,
                                                  std::uint32_t height, float soft_edge);

// The feather radii in pixels of a soft edge in layer units: round(e x W /
// sx) and round(e x H / sy), saturating; a negative or NaN edge gives 0.
struct FeatherRadii {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};
FeatherRadii mask_feather_radii(const MaskBounds& bounds, std::uint32_t width,
                                std::uint32_t height, float soft_edge) noexcept;

// A box filter of width 2r + 1 along rows (rx) and then columns (ry); samples
// beyond the border repeat the border pixel. Costs O(width x height) whatever
// the radii.
void feather_mask_coverage(std::vector<std::uint8_t>& coverage, std::uint32_t width,
                           std::uint32_t height, FeatherRadii radii);

}  // namespace quorble::render
