#pragma once

// Flattening of a TessPath into polylines within a tolerance. Both
// tessellators, trimming and dashing work on the flattened form.

#include <cstdint>
#include <vector>

#include "render/geometry/tess_path.h"

namespace quorble::render::geometry {

// A curve is cut into at most this many chords whatever the tolerance asks:
// at 1024 chords a curve spanning 100,000 px still stays within a fraction of
// a pixel of its chords, and a tiny tolerance cannot make one curve cost
// unbounded memory.
inline constexpr std::uint32_t kMaxCurveSegments = 1024;

// Upper bound on the points of one flattened path (about 32 MB). A path past
// it is refused as too complex rather than exhausting memory.
inline constexpr std::size_t kMaxFlattenedPoints = std::size_t{1} << 22;

struct FlatSubpath {
    std::uint32_t begin = 0;  // first point index in FlatPath::points
    std::uint32_t end = 0;    // one past the last point
    bool closed = false;
    // False for a sub-path that is only a begin point (a lone move-to).
    bool has_segments = false;
};

struct FlatPath {
    std::vector<Point2> points;
    std::vector<FlatSubpath> subpaths;

    void clear() {
        points.clear();
        subpaths.clear();
    }
};

// Number of chords a quadratic / cubic needs so that no point of the curve
// lies farther than `tolerance` from its chord polyline (bounded by the
// second derivative), capped at kMaxCurveSegments.
std::uint32_t quad_segment_count(Point2 p0, Point2 c, Point2 p1, float tolerance);
std::uint32_t cubic_segment_count(Point2 p0, Point2 c1, Point2 c2, Point2 p1, float tolerance);

// Flattens into `out` (cleared first; its buffers are reused). Refuses
// non-finite coordinates, a tolerance that is not a positive finite number
// and paths past kMaxFlattenedPoints.
GeometryResult<void> flatten_path(const TessPath& path, float tolerance, FlatPath& out);

}  // namespace quorble::render::geometry
