#pragma once

// What geometry generation reads of a resolved render shape: the outline
// kind, its box, and the trim, dash, stroke and taper settings. Shape, path
// and text preparation fill it from their resolved shape value.

#include <cstdint>
#include <variant>
#include <vector>

#include "core/types/enums.h"
#include "core/types/path.h"

namespace quorble::render::geometry {

struct ShapeRect {};
struct ShapeCircle {};  // an ellipse when width and height differ
struct ShapeStar {
    std::uint32_t points = 5;
    float inner_radius = 0.5f;  // fraction of the outer radius
};
struct ShapePolygon {
    std::uint32_t points = 5;
};
struct ShapeCustom {
    std::vector<core::PathSegment> segments;
};

using ShapeOutline = std::variant<ShapeRect, ShapeCircle, ShapeStar, ShapePolygon, ShapeCustom>;

struct ShapeGeometry {
    ShapeOutline outline = ShapeRect{};
    float width = 100.0f;
    float height = 100.0f;
    float stroke_width = 0.0f;  // no stroke at 0.1 or below
    float taper_start = 0.0f;   // fractions 0..1 of the stroke length
    float taper_end = 0.0f;
    float roundness = 0.0f;     // radius for rectangles, percentage for polygons and stars
    float trim_start = 0.0f;    // fractions 0..1 of the path length kept
    float trim_end = 1.0f;
    float path_offset = 0.0f;   // grows (positive) or shrinks the built shape
    float dash = 0.0f;
    float gap = 0.0f;
    float dash_offset = 0.0f;
    core::StrokeLineCap line_cap = core::StrokeLineCap::Butt;
    core::StrokeLineJoin line_join = core::StrokeLineJoin::Miter;
};

}  // namespace quorble::render::geometry
