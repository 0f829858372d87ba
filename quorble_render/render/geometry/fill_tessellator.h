#pragma once

// Fill tessellation: a flattened path triangulated by libGLU's tessellator
// (pure CPU, no GL context), with self-intersections resolved through its
// combine callback.

#include <cstdint>
#include <memory>
#include <vector>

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
// triangulating, the same x-sweep is run cheaply over the edges; a path
// with more crossings, or whose sweep needs more edge comparisons, than
// these caps is refused as too complex (a few hundred milliseconds of GLU
// work at most). Outlines, glyphs and ordinary self-intersecting shapes stay
// far below both.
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

    struct State;  // GLU callback state; public only for the C callbacks

private:
    GeometryResult<void> check_complexity(const FlatPath& flat);

    std::unique_ptr<State> state_;
    FlatPath flat_;  // reused between calls
    struct SweepEdge {
        Point2 a, b;
        float min_x, max_x, min_y, max_y;
    };
    std::vector<SweepEdge> edges_;        // reused by check_complexity
    std::vector<std::uint32_t> active_;
};

}  // namespace quorble::render::geometry
