#pragma once

// The path a render shape draws, and the trimming and dashing applied to it
// before tessellation. All functions here are pure.

#include <cstdint>
#include <span>

#include "render/geometry/tess_path.h"

namespace quorble::core {
struct Shape;
}

namespace quorble::render::geometry {

// Bézier circle constant of the shape outlines (the f32 0x3F0D4A4E): it
// keeps the radial error of a quarter-circle cubic smaller than 0.5522848.
inline constexpr float kShapeCircleKappa = 0.55191505f;

// Dash patterns finer than this many periods over the path are drawn solid:
// each period costs vertices, and a pattern that fine cannot be told from a
// solid line anyway.
inline constexpr double kMaxDashPeriods = 262144.0;

// The path of the shape's own outline, centred on the origin.
TessPath build_shape_path(const core::Shape& shape);

// Appends one closed sub-path through `vertices` with each corner rounded by
// a quadratic Bézier over `roundness` percent of half its shorter edge.
// Fewer than 3 vertices add nothing.
void add_rounded_polygon(TessPath& builder, std::span<const Point2> vertices, float roundness);

// Keeps the part between fractions `start` and `end` of the path length as
// one open polyline (the whole path, unchanged, for 0..1).
TessPath apply_trimming(const TessPath& path, float start, float end);

// Splits the path into dashes of length `dash` separated by `gap`, the
// pattern shifted by `offset`; every dash is an open sub-path.
TessPath apply_dash_pattern(const TessPath& path, float dash, float gap, float offset);

}  // namespace quorble::render::geometry
