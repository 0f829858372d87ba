#pragma once

// Turns a render shape into two indexed triangle lists in layer space: the
// fill and the stroke. Shape, path and text preparation call it through the
// GeometryTessellator interface, so tests of those callers can count calls
// with a fake.

#include <cstdint>
#include <vector>

#include "render/geometry/fill_tessellator.h"
#include "render/geometry/stroke_tessellator.h"
#include "render/geometry/tess_path.h"
#include "render/prepare/vertex.h"

namespace quorble::core {
struct Shape;
}

namespace quorble::render::geometry {

// Tessellated geometry is made of the layer vertex (position, z 0;
// tex_coords 0, 0).
using Vertex = render::Vertex;

// A stroke vertex as first made, before tapering narrows it toward its
// centre: 20 bytes.
struct TaperVertex {
    float position[2];
    float centre[2];
    float advancement;
};
static_assert(sizeof(TaperVertex) == 20);

struct TessellationResult {
    std::vector<Vertex> fill_vertices;
    std::vector<std::uint32_t> fill_indices;
    std::vector<Vertex> stroke_vertices;
    std::vector<std::uint32_t> stroke_indices;

    friend bool operator==(const TessellationResult&, const TessellationResult&) = default;
};

// Fixed tessellation settings of shape geometry.
inline constexpr float kFillTolerance = 0.1f;
inline constexpr float kStrokeTolerance = 0.1f;
inline constexpr float kStrokeMiterLimit = 4.0f;
inline constexpr float kMinStrokeWidth = 0.1f;  // no stroke at or below

class GeometryTessellator {
public:
    virtual ~GeometryTessellator() = default;

    // `path`, when given, replaces the shape's own outline; the shape still
    // supplies trim, dash, stroke and taper settings. Never fails: a half
    // that cannot be tessellated comes back empty.
    virtual TessellationResult tessellate(const core::Shape& shape, const TessPath* path) = 0;
};

// Owns one fill and one stroke tessellator and reuses them, with their
// buffers, across calls. Single-threaded: the renderer lends it out to one
// caller at a time.
class GeometryGenerator final : public GeometryTessellator {
public:
    TessellationResult tessellate(const core::Shape& shape, const TessPath* path = nullptr) override;

    // Direct access to the tessellators with explicit options.
    GeometryResult<void> fill(const TessPath& path, const FillOptions& options, FillMesh& out);
    GeometryResult<void> stroke(const TessPath& path, const StrokeOptions& options, StrokeMesh& out);

    // Calls of tessellate() so far.
    std::uint64_t tessellate_count() const { return tessellate_count_; }

private:
    FillTessellator fill_;
    StrokeTessellator stroke_;
    FillMesh fill_mesh_;
    StrokeMesh stroke_mesh_;
    std::uint64_t tessellate_count_ = 0;
};

// Narrows the stroke linearly to zero width over the first `taper_start` and
// the last `taper_end` fractions of the longest advancement, unless `closed`
// (a closed outline has no ends). Turns every vertex into a `Vertex`.
std::vector<Vertex> apply_taper(const std::vector<TaperVertex>& vertices, float taper_start,
                                float taper_end, bool closed);

}  // namespace quorble::render::geometry
