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
    std::unique_ptr<State> state_;
    FlatPath flat_;  // reused between calls
};

}  // namespace quorble::render::geometry
