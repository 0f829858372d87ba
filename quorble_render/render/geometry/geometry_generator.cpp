#include "render/geometry/geometry_generator.h"

#include <algorithm>
#include <cmath>

#include "core/types/shape.h"
#include "render/geometry/shape_path.h"

namespace quorble::render::geometry {
namespace {

constexpr float kFloatEpsilon = 1.1920929e-7f;
constexpr std::size_t kInitialVertices = 512;
constexpr std::size_t kInitialIndices = 1024;

float clamp01(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }  // NaN gives 0

LineCap to_cap(core::StrokeLineCap cap) {
    return cap == core::StrokeLineCap::Round ? LineCap::Round : LineCap::Butt;
}

LineJoin to_join(core::StrokeLineJoin join) {
    switch (join) {
        case core::StrokeLineJoin::Miter: return LineJoin::Miter;
        case core::StrokeLineJoin::Round: return LineJoin::Round;
        case core::StrokeLineJoin::Bevel: return LineJoin::Bevel;
    }
    return LineJoin::Miter;
}

}  // namespace

std::vector<Vertex> apply_taper(const std::vector<TaperVertex>& vertices, float taper_start,
                                float taper_end, bool closed) {
    float total = 0.0f;
    for (const TaperVertex& v : vertices) {
        total = std::fmax(total, v.advancement);
    }
    const bool active = !closed && total > kFloatEpsilon &&
                        (taper_start > kFloatEpsilon || taper_end > kFloatEpsilon);
    const float ls = total * clamp01(taper_start);
    const float le = total * clamp01(taper_end);

    std::vector<Vertex> out;
    out.reserve(std::max(vertices.size(), kInitialVertices));
    for (const TaperVertex& v : vertices) {
        float f = 1.0f;
        if (active) {
            const float a = v.advancement;
            const float fs = ls > kFloatEpsilon ? clamp01(a / ls) : 1.0f;
            const float fe = le > kFloatEpsilon ? clamp01((total - a) / le) : 1.0f;
            f = std::min(fs, fe);
        }
        out.push_back(Vertex{{v.centre[0] + (v.position[0] - v.centre[0]) * f,
                              v.centre[1] + (v.position[1] - v.centre[1]) * f, 0.0f},
                             {0.0f, 0.0f}});
    }
    return out;
}

GeometryResult<void> GeometryGenerator::fill(const TessPath& path, const FillOptions& options,
                                             FillMesh& out) {
    return fill_.tessellate(path, options, out);
}

GeometryResult<void> GeometryGenerator::stroke(const TessPath& path, const StrokeOptions& options,
                                               StrokeMesh& out) {
    return stroke_.tessellate(path, options, out);
}

TessellationResult GeometryGenerator::tessellate(const core::Shape& shape, const TessPath* path) {
    ++tessellate_count_;
    TessellationResult result;
    result.fill_vertices.reserve(kInitialVertices);
    result.fill_indices.reserve(kInitialIndices);
    result.stroke_vertices.reserve(kInitialVertices);
    result.stroke_indices.reserve(kInitialIndices);

    const TessPath outline = path != nullptr ? *path : build_shape_path(shape);
    const bool closed = outline.has_closed_subpath();
    const TessPath trimmed = apply_trimming(outline, shape.trim_start, shape.trim_end);

    if (!trimmed.empty()) {
        if (fill_.tessellate(trimmed, {kFillTolerance, FillRule::EvenOdd}, fill_mesh_)) {
            for (const Point2& p : fill_mesh_.vertices) {
                result.fill_vertices.push_back(Vertex{{p.x, p.y, 0.0f}, {0.0f, 0.0f}});
            }
            result.fill_indices.assign(fill_mesh_.indices.begin(), fill_mesh_.indices.end());
        }
    }

    if (shape.stroke_width > kMinStrokeWidth) {
        const TessPath dashed = shape.stroke_dash_length > 0.0f
                                    ? apply_dash_pattern(trimmed, shape.stroke_dash_length, shape.stroke_gap_length,
                                                         shape.stroke_dash_offset)
                                    : TessPath{};
        const TessPath& stroke_path = shape.stroke_dash_length > 0.0f ? dashed : trimmed;
        StrokeOptions options;
        options.line_width = shape.stroke_width;
        options.start_cap = options.end_cap = to_cap(shape.stroke_line_cap);
        options.line_join = to_join(shape.stroke_line_join);
        options.miter_limit = kStrokeMiterLimit;
        options.tolerance = kStrokeTolerance;
        if (stroke_.tessellate(stroke_path, options, stroke_mesh_)) {
            std::vector<TaperVertex> taper;
            taper.reserve(stroke_mesh_.vertices.size());
            for (const StrokeVertex& v : stroke_mesh_.vertices) {
                taper.push_back(TaperVertex{{v.position.x, v.position.y},
                                            {v.centre.x, v.centre.y},
                                            v.advancement});
            }
            result.stroke_vertices = apply_taper(taper, shape.stroke_taper_start, shape.stroke_taper_end, closed);
            result.stroke_indices.assign(stroke_mesh_.indices.begin(), stroke_mesh_.indices.end());
        }
    }
    return result;
}

}  // namespace quorble::render::geometry
