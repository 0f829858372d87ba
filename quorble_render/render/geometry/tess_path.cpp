#include "render/geometry/tess_path.h"

#include <cmath>

#include <fmt/format.h>

namespace quorble::render::geometry {

void TessPath::ensure_open(Point2 first) {
    if (!open_) {
        verbs_.push_back(PathVerb::MoveTo);
        points_.push_back(first);
        open_ = true;
    }
}

void TessPath::move_to(Point2 p) {
    verbs_.push_back(PathVerb::MoveTo);
    points_.push_back(p);
    open_ = true;
}

void TessPath::line_to(Point2 p) {
    ensure_open(p);
    verbs_.push_back(PathVerb::LineTo);
    points_.push_back(p);
}

void TessPath::quad_to(Point2 c, Point2 p) {
    ensure_open(c);
    verbs_.push_back(PathVerb::QuadTo);
    points_.push_back(c);
    points_.push_back(p);
}

void TessPath::cubic_to(Point2 c1, Point2 c2, Point2 p) {
    ensure_open(c1);
    verbs_.push_back(PathVerb::CubicTo);
    points_.push_back(c1);
    points_.push_back(c2);
    points_.push_back(p);
}

void TessPath::close() {
    if (!open_) {
        return;
    }
    verbs_.push_back(PathVerb::Close);
    open_ = false;
}

void TessPath::clear() {
    verbs_.clear();
    points_.clear();
    open_ = false;
}

void TessPath::reserve(std::size_t verbs, std::size_t points) {
    verbs_.reserve(verbs);
    points_.reserve(points);
}

bool TessPath::has_closed_subpath() const {
    for (PathVerb v : verbs_) {
        if (v == PathVerb::Close) {
            return true;
        }
    }
    return false;
}

GeometryResult<void> validate_path(const TessPath& path) {
    const auto& pts = path.points();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) {
            return tl::unexpected(GeometryError{
                GeometryErrorKind::NonFiniteCoordinate,
                fmt::format("path point {} is not a finite number", i)});
        }
    }
    return {};
}

}  // namespace quorble::render::geometry
