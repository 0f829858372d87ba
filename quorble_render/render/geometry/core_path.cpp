#include "render/geometry/core_path.h"

namespace quorble::render::geometry {
namespace {

Point2 pt(core::Vec2 v) { return {v.x, v.y}; }

}  // namespace

void append_segments(TessPath& out, std::span<const core::PathSegment> segments) {
    for (const core::PathSegment& s : segments) {
        switch (s.kind) {
            case core::PathSegmentKind::MoveTo:
                out.move_to(pt(s.points[0]));
                break;
            case core::PathSegmentKind::LineTo:
                out.line_to(pt(s.points[0]));
                break;
            case core::PathSegmentKind::QuadTo:
                out.quad_to(pt(s.points[0]), pt(s.points[1]));
                break;
            case core::PathSegmentKind::CubicTo:
                out.cubic_to(pt(s.points[0]), pt(s.points[1]), pt(s.points[2]));
                break;
            case core::PathSegmentKind::Close:
                out.close();
                break;
        }
    }
}

TessPath to_tess_path(const core::Path& path) {
    TessPath out;
    out.reserve(path.segments.size(), path.segments.size() * 3);
    append_segments(out, path.segments);
    return out;
}

}  // namespace quorble::render::geometry
