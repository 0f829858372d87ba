#include "render/geometry/shape_path.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/types/shape.h"
#include "render/geometry/core_path.h"
#include "render/geometry/flatten.h"

namespace quorble::render::geometry {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kShapePathFloatEpsilon = 1.1920929e-7f;

float shape_path_clamp01(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }  // NaN gives 0

float distance(Point2 a, Point2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

Point2 lerp(Point2 a, Point2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Point at `rho` from `v` towards `towards`; `v` itself when the two
// coincide (the direction is undefined, and dividing by the zero distance
// would put NaN into the path).
Point2 step_towards(Point2 v, Point2 towards, float rho) {
    const float len = distance(v, towards);
    if (!(len > 0.0f)) {
        return v;
    }
    return {v.x + (towards.x - v.x) / len * rho, v.y + (towards.y - v.y) / len * rho};
}

void polygon_outline(TessPath& out, const std::vector<Point2>& vertices, float roundness) {
    if (roundness <= 0.1f) {
        if (vertices.empty()) {
            return;
        }
        out.move_to(vertices[0]);
        for (std::size_t i = 1; i < vertices.size(); ++i) {
            out.line_to(vertices[i]);
        }
        out.close();
    } else {
        add_rounded_polygon(out, vertices, roundness);
    }
}

void build_rect(TessPath& out, float rx, float ry, float roundness) {
    const float k = kShapeCircleKappa;
    const float r = std::fmin(std::fmin(std::fmax(roundness, 0.0f), rx), ry);
    out.move_to({-rx, -ry + r});
    if (r > 0.0f) {
        out.cubic_to({-rx, -ry + r - k * r}, {-rx + r - k * r, -ry}, {-rx + r, -ry});
    }
    out.line_to({rx - r, -ry});
    if (r > 0.0f) {
        out.cubic_to({rx - r + k * r, -ry}, {rx, -ry + r - k * r}, {rx, -ry + r});
    }
    out.line_to({rx, ry - r});
    if (r > 0.0f) {
        out.cubic_to({rx, ry - r + k * r}, {rx - r + k * r, ry}, {rx - r, ry});
    }
    out.line_to({-rx + r, ry});
    if (r > 0.0f) {
        out.cubic_to({-rx + r - k * r, ry}, {-rx, ry - r + k * r}, {-rx, ry - r});
    }
    out.close();
}

void build_circle(TessPath& out, float rx, float ry) {
    if (std::fabs(rx - ry) < 0.01f) {
        const float r = rx;
        const float k = kShapeCircleKappa * r;
        out.move_to({-r, 0.0f});
        out.cubic_to({-r, -k}, {-k, -r}, {0.0f, -r});
        out.cubic_to({k, -r}, {r, -k}, {r, 0.0f});
        out.cubic_to({r, k}, {k, r}, {0.0f, r});
        out.cubic_to({-k, r}, {-r, k}, {-r, 0.0f});
        out.close();
        return;
    }
    out.move_to({rx, 0.0f});
    for (int i = 1; i < 64; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / 64.0f;
        out.line_to({rx * std::cos(a), ry * std::sin(a)});
    }
    out.close();
}

void build_star(TessPath& out, const core::ShapeType::Star& star, float rx, float ry, float roundness) {
    // The point count comes from stored or scripted values; the model's cap
    // on radial points keeps 4294967295 from allocating billions of vertices.
    const std::uint32_t points = std::min(star.points, core::kMaxRadialPoints);
    const std::uint32_t n = 2 * points;
    std::vector<Point2> vertices;
    vertices.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) * kTwoPi / static_cast<float>(n) - kHalfPi;
        const float f = i % 2 == 0 ? star.inner_radius : 1.0f;
        vertices.push_back({std::cos(a) * rx * f, std::sin(a) * ry * f});
    }
    polygon_outline(out, vertices, roundness);
}

void build_polygon(TessPath& out, const core::ShapeType::Polygon& polygon, float width, float height,
                   float roundness) {
    const core::Path radial = core::Path::radial_polygon(polygon.points, false, width, height, 0.0f);
    std::vector<Point2> vertices;
    vertices.reserve(radial.segments.size());
    for (const core::PathSegment& s : radial.segments) {
        if (s.kind == core::PathSegmentKind::MoveTo || s.kind == core::PathSegmentKind::LineTo) {
            vertices.push_back({s.points[0].x, s.points[0].y});
        }
    }
    polygon_outline(out, vertices, roundness);
}

void build_custom(TessPath& out, const core::Path& custom, float offset) {
    if (!(std::fabs(offset) > kShapePathFloatEpsilon)) {
        append_segments(out, custom.segments);
        return;
    }
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool any = false;
    for (const core::PathSegment& s : custom.segments) {
        for (const core::Vec2& p : s.used_points()) {
            if (!any) {
                min_x = max_x = p.x;
                min_y = max_y = p.y;
                any = true;
            } else {
                min_x = std::min(min_x, p.x);
                max_x = std::max(max_x, p.x);
                min_y = std::min(min_y, p.y);
                max_y = std::max(max_y, p.y);
            }
        }
    }
    if (!any) {
        append_segments(out, custom.segments);
        return;
    }
    const core::Vec2 c{(min_x + max_x) * 0.5f, (min_y + max_y) * 0.5f};
    std::vector<core::PathSegment> moved(custom.segments.begin(), custom.segments.end());
    for (core::PathSegment& s : moved) {
        for (std::size_t i = 0; i < s.point_count(); ++i) {
            core::Vec2& p = s.points[i];
            const float dx = p.x - c.x;
            const float dy = p.y - c.y;
            const float len = std::sqrt(dx * dx + dy * dy);
            if (len > 0.0001f) {
                p.x += dx / len * offset;
                p.y += dy / len * offset;
            }
        }
    }
    append_segments(out, moved);
}

// Visits the flattened segments: begin(first point), segment(a, b) for each
// chord and the closing edge of a closed sub-path, end().
template <typename Begin, typename Segment, typename End>
void walk(const FlatPath& flat, Begin&& begin, Segment&& segment, End&& end) {
    for (const FlatSubpath& sp : flat.subpaths) {
        begin(flat.points[sp.begin]);
        for (std::uint32_t i = sp.begin; i + 1 < sp.end; ++i) {
            segment(flat.points[i], flat.points[i + 1]);
        }
        if (sp.closed && sp.end > sp.begin) {
            segment(flat.points[sp.end - 1], flat.points[sp.begin]);
        }
        end();
    }
}

}  // namespace

TessPath build_shape_path(const core::Shape& shape) {
    TessPath out;
    // fmax: a NaN radius counts as 0.
    const float rx = std::fmax(shape.width / 2.0f + shape.path_offset, 0.0f);
    const float ry = std::fmax(shape.height / 2.0f + shape.path_offset, 0.0f);
    std::visit(
        [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, core::ShapeType::Rect>) {
                build_rect(out, rx, ry, shape.roundness);
            } else if constexpr (std::is_same_v<K, core::ShapeType::Circle>) {
                build_circle(out, rx, ry);
            } else if constexpr (std::is_same_v<K, core::ShapeType::Star>) {
                build_star(out, kind, rx, ry, shape.roundness);
            } else if constexpr (std::is_same_v<K, core::ShapeType::Polygon>) {
                build_polygon(out, kind, shape.width, shape.height, shape.roundness);
            } else {
                build_custom(out, kind.path, shape.path_offset);
            }
        },
        shape.shape_type.kind);
    return out;
}

void add_rounded_polygon(TessPath& builder, std::span<const Point2> vertices, float roundness) {
    const std::size_t n = vertices.size();
    if (n < 3) {
        return;
    }
    const float t = shape_path_clamp01(roundness / 100.0f);
    auto corner = [&](std::size_t i, Point2& entry, Point2& exit) {
        const Point2 v = vertices[i];
        const Point2 p = vertices[(i + n - 1) % n];
        const Point2 q = vertices[(i + 1) % n];
        const float rho = t * std::min(distance(p, v), distance(q, v)) / 2.0f;
        entry = step_towards(v, p, rho);
        exit = step_towards(v, q, rho);
    };
    Point2 entry, exit;
    corner(0, entry, exit);
    builder.move_to(entry);
    builder.quad_to(vertices[0], exit);
    for (std::size_t i = 1; i < n; ++i) {
        corner(i, entry, exit);
        builder.line_to(entry);
        builder.quad_to(vertices[i], exit);
    }
    builder.close();
}

TessPath apply_trimming(const TessPath& path, float start, float end) {
    if (start <= 0.0f && end >= 1.0f) {
        return path;
    }
    const float a = shape_path_clamp01(start);
    const float b = shape_path_clamp01(end);
    if (a >= b) {
        return {};
    }
    FlatPath flat;
    if (!flatten_path(path, 0.05f, flat)) {
        return {};  // non-finite input draws nothing
    }
    float total = 0.0f;
    walk(
        flat, [](Point2) {}, [&](Point2 p, Point2 q) { total += distance(p, q); }, [] {});
    if (total == 0.0f) {
        return path;
    }
    const float from = a * total;
    const float to = b * total;
    TessPath out;
    float g = 0.0f;
    bool begun = false;
    walk(
        flat, [](Point2) {},
        [&](Point2 p, Point2 q) {
            const float s = distance(p, q);
            if (s == 0.0f) {
                return;
            }
            if (g < to && from < g + s) {
                const float t0 = std::fmax((from - g) / s, 0.0f);
                const float t1 = std::fmin((to - g) / s, 1.0f);
                if (!begun) {
                    out.move_to(lerp(p, q, t0));
                    begun = true;
                }
                out.line_to(lerp(p, q, t1));
            }
            g += s;
        },
        [] {});
    return out;
}

TessPath apply_dash_pattern(const TessPath& path, float dash, float gap, float offset) {
    // A non-finite setting would make the phase NaN and the walk below
    // never advance.
    if (!std::isfinite(dash) || !std::isfinite(gap) || !std::isfinite(offset)) {
        return path;
    }
    if (dash <= 0.0f || dash + gap <= 0.0f) {
        return path;
    }
    const float e = dash + gap;
    float phase = std::fmod(offset, e);
    if (phase < 0.0f) {
        phase += std::fabs(e);
    }
    FlatPath flat;
    if (!flatten_path(path, 0.5f, flat)) {
        return path;
    }
    double total = 0.0;
    walk(
        flat, [](Point2) {}, [&](Point2 p, Point2 q) { total += distance(p, q); }, [] {});
    if (total / static_cast<double>(e) > kMaxDashPeriods) {
        return path;
    }

    constexpr float kMinStep = 0.000001f;
    TessPath out;
    float r = 0.0f;
    bool open = false;
    walk(
        flat,
        [&](Point2 first) {
            open = false;
            r = phase;
            if (r < dash) {
                out.move_to(first);
                open = true;
            }
        },
        [&](Point2 p, Point2 q) {
            const float s = distance(p, q);
            if (s < kMinStep) {
                return;
            }
            float pos = 0.0f;
            while (true) {
                const float limit = (r < dash ? dash : e) - r;
                const float step = std::fmax(std::fmin(s - pos, limit), kMinStep);
                if (r < dash) {
                    if (!open) {
                        out.move_to(lerp(p, q, pos / s));
                        open = true;
                    }
                    out.line_to(lerp(p, q, std::fmin((pos + step) / s, 1.0f)));
                } else {
                    open = false;
                }
                r = std::fmod(r + step, e);
                if (r < 0.0f) {
                    r += std::fabs(e);
                }
                const float next = pos + step;
                // In float a long segment can swallow a tiny step; stop
                // rather than spin.
                if (!(next > pos) || next >= s - kMinStep) {
                    break;
                }
                pos = next;
            }
        },
        [&] { open = false; });
    return out;
}

}  // namespace quorble::render::geometry
