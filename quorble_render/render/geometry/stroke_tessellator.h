#pragma once

// Stroke tessellation of a path into an indexed triangle list. Each vertex
// carries, besides its offset position, the point on the path it belongs to
// and the distance travelled along its sub-path, which tapering needs.

#include <cstdint>
#include <vector>

#include "render/geometry/flatten.h"
#include "render/geometry/tess_path.h"

namespace quorble::render::geometry {

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

struct StrokeOptions {
    float line_width = 1.0f;
    LineCap start_cap = LineCap::Butt;
    LineCap end_cap = LineCap::Butt;
    LineJoin line_join = LineJoin::Miter;
    // Longest miter, as a multiple of the line width, before a miter join
    // falls back to a bevel. Values below 1 act as 1.
    float miter_limit = 4.0f;
    float tolerance = 0.1f;
};

struct StrokeVertex {
    Point2 position;    // offset from the centre line
    Point2 centre;      // point on the path this vertex belongs to
    float advancement;  // distance along the sub-path up to `centre`
};

struct StrokeMesh {
    std::vector<StrokeVertex> vertices;
    std::vector<std::uint32_t> indices;

    void clear() {
        vertices.clear();
        indices.clear();
    }
};

// Output vertices of one stroke are capped (about 80 MB); a path past it is
// refused rather than exhausting memory.
inline constexpr std::size_t kMaxStrokeVertices = std::size_t{1} << 22;

// Round joins and caps use at most this many chords per full turn: the chord
// error is then below 1e-4 of the radius, under a pixel for any half width up
// to about 10,000 px, and a tiny tolerance cannot multiply the vertex count.
inline constexpr std::uint32_t kMaxArcSegmentsPerTurn = 256;

// Segments shorter than this are dropped before stroking: their direction is
// undefined and normalising it would produce NaN.
inline constexpr float kMinStrokeSegment = 1e-6f;

class StrokeTessellator {
public:
    // Fills `out` (cleared first). On failure `out` is left empty. A line
    // width of 0 gives an empty mesh; a negative or non-finite width, a
    // non-finite miter limit or a tolerance that is not a positive finite
    // number is refused.
    GeometryResult<void> tessellate(const TessPath& path, const StrokeOptions& options,
                                    StrokeMesh& out);

    // Same, from an already flattened path.
    GeometryResult<void> tessellate_flat(const FlatPath& flat, const StrokeOptions& options,
                                         StrokeMesh& out);

private:
    FlatPath flat_;              // reused between calls
    std::vector<Point2> points_;  // one sub-path without zero-length segments
    std::vector<float> advance_;
};

}  // namespace quorble::render::geometry
