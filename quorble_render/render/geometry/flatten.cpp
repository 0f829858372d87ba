#include "render/geometry/flatten.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace quorble::render::geometry {
namespace {

float length(float x, float y) { return std::sqrt(x * x + y * y); }

std::uint32_t chords_for_bound(float bound, float tolerance) {
    // bound / n^2 <= tolerance  =>  n = ceil(sqrt(bound / tolerance))
    const float n = std::ceil(std::sqrt(bound / tolerance));
    if (!(n >= 1.0f)) {
        return 1;  // also catches NaN
    }
    if (n >= static_cast<float>(kMaxCurveSegments)) {
        return kMaxCurveSegments;
    }
    return static_cast<std::uint32_t>(n);
}

Point2 eval_quad(Point2 p0, Point2 c, Point2 p1, float t) {
    const float u = 1.0f - t;
    const float a = u * u;
    const float b = 2.0f * u * t;
    const float d = t * t;
    return {a * p0.x + b * c.x + d * p1.x, a * p0.y + b * c.y + d * p1.y};
}

Point2 eval_cubic(Point2 p0, Point2 c1, Point2 c2, Point2 p1, float t) {
    const float u = 1.0f - t;
    const float a = u * u * u;
    const float b = 3.0f * u * u * t;
    const float c = 3.0f * u * t * t;
    const float d = t * t * t;
    return {a * p0.x + b * c1.x + c * c2.x + d * p1.x, a * p0.y + b * c1.y + c * c2.y + d * p1.y};
}

}  // namespace

std::uint32_t quad_segment_count(Point2 p0, Point2 c, Point2 p1, float tolerance) {
    // B'' = 2 (p0 - 2c + p1); chord error over a step h is |B''| h^2 / 8.
    const float dd = length(p0.x - 2.0f * c.x + p1.x, p0.y - 2.0f * c.y + p1.y);
    return chords_for_bound(dd * 0.25f, tolerance);
}

std::uint32_t cubic_segment_count(Point2 p0, Point2 c1, Point2 c2, Point2 p1, float tolerance) {
    // |B''| <= 6 max(|p0 - 2c1 + c2|, |c1 - 2c2 + p1|); error <= |B''| h^2 / 8.
    const float d1 = length(p0.x - 2.0f * c1.x + c2.x, p0.y - 2.0f * c1.y + c2.y);
    const float d2 = length(c1.x - 2.0f * c2.x + p1.x, c1.y - 2.0f * c2.y + p1.y);
    return chords_for_bound(std::max(d1, d2) * 0.75f, tolerance);
}

GeometryResult<void> flatten_path(const TessPath& path, float tolerance, FlatPath& out) {
    out.clear();
    if (!std::isfinite(tolerance) || !(tolerance > 0.0f)) {
        return tl::unexpected(GeometryError{GeometryErrorKind::InvalidOption,
                                            "tolerance must be a positive finite number"});
    }
    if (auto ok = validate_path(path); !ok) {
        return ok;
    }

    const auto& verbs = path.verbs();
    const auto& pts = path.points();
    std::size_t pi = 0;
    bool open = false;
    Point2 current{};

    auto finish = [&](bool closed) {
        if (open) {
            FlatSubpath& sp = out.subpaths.back();
            sp.end = static_cast<std::uint32_t>(out.points.size());
            sp.closed = closed;
            open = false;
        }
    };
    auto push = [&](Point2 p) -> bool {
        if (out.points.size() >= kMaxFlattenedPoints) {
            return false;
        }
        out.points.push_back(p);
        return true;
    };
    auto too_complex = [] {
        return tl::unexpected(GeometryError{
            GeometryErrorKind::TooComplex,
            fmt::format("path flattens to more than {} points", kMaxFlattenedPoints)});
    };

    for (PathVerb verb : verbs) {
        switch (verb) {
            case PathVerb::MoveTo: {
                finish(false);
                current = pts[pi++];
                FlatSubpath sp;
                sp.begin = static_cast<std::uint32_t>(out.points.size());
                out.subpaths.push_back(sp);
                open = true;
                if (!push(current)) return too_complex();
                break;
            }
            case PathVerb::LineTo: {
                current = pts[pi++];
                out.subpaths.back().has_segments = true;
                if (!push(current)) return too_complex();
                break;
            }
            case PathVerb::QuadTo: {
                const Point2 c = pts[pi];
                const Point2 p = pts[pi + 1];
                pi += 2;
                const std::uint32_t n = quad_segment_count(current, c, p, tolerance);
                out.subpaths.back().has_segments = true;
                for (std::uint32_t i = 1; i < n; ++i) {
                    const float t = static_cast<float>(i) / static_cast<float>(n);
                    if (!push(eval_quad(current, c, p, t))) return too_complex();
                }
                if (!push(p)) return too_complex();
                current = p;
                break;
            }
            case PathVerb::CubicTo: {
                const Point2 c1 = pts[pi];
                const Point2 c2 = pts[pi + 1];
                const Point2 p = pts[pi + 2];
                pi += 3;
                const std::uint32_t n = cubic_segment_count(current, c1, c2, p, tolerance);
                out.subpaths.back().has_segments = true;
                for (std::uint32_t i = 1; i < n; ++i) {
                    const float t = static_cast<float>(i) / static_cast<float>(n);
                    if (!push(eval_cubic(current, c1, c2, p, t))) return too_complex();
                }
                if (!push(p)) return too_complex();
                current = p;
                break;
            }
            case PathVerb::Close: {
                if (open) {
                    out.subpaths.back().has_segments = true;
                }
                finish(true);
                break;
            }
        }
    }
    finish(false);
    return {};
}

}  // namespace quorble::render::geometry
