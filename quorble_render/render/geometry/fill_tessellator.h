#pragma once

// Fill tessellation of a flattened path. Every fill first goes through our
// own sweep-line triangulator, fast enough to redo every frame; it finds
// crossing edges on the way, and a path that crosses itself then goes to
// libGLU's tessellator (pure CPU, no GL context), which resolves the
// crossings through its combine callback.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/geometry/fill_sweep.h"
#include "render/geometry/flatten.h"
#include "render/geometry/tess_path.h"

namespace quorble::render::geometry {

enum class FillRule : std::uint8_t { EvenOdd, NonZero };

struct FillOptions {
    float tolerance = 0.1f;
    FillRule fill_rule = FillRule::EvenOdd;
};

// Indexed triangle list; every sub-path is treated as closed.
struct FillMesh {
    std::vector<Point2> vertices;
    std::vector<std::uint32_t> indices;

    void clear() {
        vertices.clear();
        indices.clear();
    }
};

// Output vertices of one fill are capped (about 64 MB of triangles); a path
// past it is refused rather than exhausting memory.
inline constexpr std::size_t kMaxFillVertices = std::size_t{1} << 22;

// libGLU's sweep keeps its active edges in a linked list and pays for every
// crossing with a list walk, so its time grows with (edges + crossings) ×
// active edges: a 1000-edge star with 250,000 crossings takes 15 s. Before
// a crossing path goes to libGLU, an x-sweep over its edges counts the
// crossings cheaply; a path with more crossings, or whose count needs more
// edge comparisons, than these caps is refused as too complex (a few
// hundred milliseconds of GLU work at most). Ordinary self-intersecting
// shapes stay far below both.
inline constexpr std::size_t kMaxFillCrossings = 8192;
inline constexpr std::uint64_t kMaxFillSweepWork = std::uint64_t{1} << 24;

class FillTessellator {
public:
    FillTessellator();
    ~FillTessellator();
    FillTessellator(const FillTessellator&) = delete;
    FillTessellator& operator=(const FillTessellator&) = delete;

    // Fills `out` (cleared first). On failure `out` is left empty.
    GeometryResult<void> tessellate(const TessPath& path, const FillOptions& options, FillMesh& out);

    // Same, from an already flattened path (tolerance is not used).
    GeometryResult<void> tessellate_flat(const FlatPath& flat, FillRule rule, FillMesh& out);

    // libGLU's triangulation of the whole path, whether it crosses itself or
    // not: the reference our own triangulator is checked against. Same
    // refusals as tessellate_flat().
    GeometryResult<void> tessellate_flat_reference(const FlatPath& flat, FillRule rule,
                                                   FillMesh& out);

    struct State;  // GLU callback state; public only for the C callbacks

private:
    // Refuses non-finite coordinates and paths past kMaxFlattenedPoints.
    static GeometryResult<void> check_points(const FlatPath& flat);
    // Refuses a path too complex for libGLU; otherwise the number of proper
    // crossings between edges.
    GeometryResult<std::size_t> check_complexity(const FlatPath& flat);
    GeometryResult<void> tessellate_glu(const FlatPath& flat, FillRule rule, FillMesh& out);

    std::unique_ptr<State> state_;
    SweepTriangulator sweep_;
    FlatPath flat_;  // reused between calls
    struct SweepEdge {
        Point2 a, b;
        float min_x, max_x, min_y, max_y;
    };
    std::vector<SweepEdge> edges_;        // reused by check_complexity
    std::vector<std::uint32_t> active_;
};

}  // namespace quorble::render::geometry
