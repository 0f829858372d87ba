#include "render/geometry/stroke_tessellator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace quorble::render::geometry {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Point2 add(Point2 a, Point2 b) { return {a.x + b.x, a.y + b.y}; }
Point2 sub(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
Point2 scale(Point2 a, float s) { return {a.x * s, a.y * s}; }
float dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }
float stroke_tessellator_cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }
// hypot: squaring overflows for coordinates past about 1.8e19.
float stroke_tessellator_length(Point2 a) { return std::hypot(a.x, a.y); }
// Left normal (counter-clockwise quarter turn).
Point2 perp(Point2 a) { return {-a.y, a.x}; }

struct Pair {
    std::uint32_t left;
    std::uint32_t right;
};

struct JoinResult {
    Pair in_end;     // end of the incoming segment
    Pair out_start;  // start of the outgoing segment
};

class Emitter {
public:
    Emitter(StrokeMesh& out, const StrokeOptions& o)
        : out_(out),
          hw_(o.line_width * 0.5f),
          join_(o.line_join),
          miter_limit_(std::fmax(o.miter_limit, 1.0f)) {
        // Angle step keeping the chord within the tolerance of the arc.
        const float ratio = o.tolerance / hw_;
        arc_step_ = ratio >= 1.0f ? kPi : 2.0f * std::acos(1.0f - ratio);
        const float min_step = 2.0f * kPi / static_cast<float>(kMaxArcSegmentsPerTurn);
        arc_step_ = std::fmax(arc_step_, min_step);
    }

    bool overflow() const { return overflow_; }

    std::uint32_t vertex(Point2 pos, Point2 centre, float adv) {
        if (out_.vertices.size() >= kMaxStrokeVertices) {
            overflow_ = true;
            return 0;
        }
        out_.vertices.push_back(StrokeVertex{pos, centre, adv});
        return static_cast<std::uint32_t>(out_.vertices.size() - 1);
    }

    void tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        if (overflow_) {
            return;
        }
        out_.indices.push_back(a);
        out_.indices.push_back(b);
        out_.indices.push_back(c);
    }

    void quad(Pair from, Pair to) {
        tri(from.left, from.right, to.right);
        tri(from.left, to.right, to.left);
    }

    Pair pair(Point2 p, Point2 normal, float adv) {
        const std::uint32_t l = vertex(add(p, scale(normal, hw_)), p, adv);
        const std::uint32_t r = vertex(sub(p, scale(normal, hw_)), p, adv);
        return {l, r};
    }

    // Fan around `centre_idx` along the arc of radius hw around `p` from the
    // direction `from` (unit) through `sweep` radians; the arc's end points
    // are the existing vertices `first` and `last`.
    void arc(std::uint32_t centre_idx, Point2 p, Point2 from, float sweep, float adv,
             std::uint32_t first, std::uint32_t last) {
        const float steps_f = std::ceil(std::fabs(sweep) / arc_step_);
        const std::uint32_t steps = steps_f >= 1.0f ? static_cast<std::uint32_t>(steps_f) : 1u;
        const float start = std::atan2(from.y, from.x);
        std::uint32_t prev = first;
        for (std::uint32_t k = 1; k < steps; ++k) {
            const float a = start + sweep * static_cast<float>(k) / static_cast<float>(steps);
            const std::uint32_t v =
                vertex({p.x + hw_ * std::cos(a), p.y + hw_ * std::sin(a)}, p, adv);
            tri(centre_idx, prev, v);
            prev = v;
        }
        tri(centre_idx, prev, last);
    }

    // Cap at `p`, bulging in the unit direction `e`; `a` lies at p + perp(e)·hw
    // and `b` at p − perp(e)·hw.
    void cap(LineCap kind, Point2 p, Point2 e, float adv, std::uint32_t a, std::uint32_t b) {
        switch (kind) {
            case LineCap::Butt:
                return;
            case LineCap::Square: {
                const Point2 n = perp(e);
                const Point2 ext = scale(e, hw_);
                const std::uint32_t a2 = vertex(add(add(p, scale(n, hw_)), ext), p, adv);
                const std::uint32_t b2 = vertex(add(sub(p, scale(n, hw_)), ext), p, adv);
                tri(a, b, b2);
                tri(a, b2, a2);
                return;
            }
            case LineCap::Round: {
                const std::uint32_t c = vertex(p, p, adv);
                arc(c, p, perp(e), -kPi, adv, a, b);
                return;
            }
        }
    }

    // A sub-path of zero length: round caps give a disc, square caps a square.
    void dot_at(LineCap kind, Point2 p) {
        const Point2 e{1.0f, 0.0f};
        switch (kind) {
            case LineCap::Butt:
                return;
            case LineCap::Square: {
                const Pair mid = pair(p, perp(e), 0.0f);
                cap(LineCap::Square, p, e, 0.0f, mid.left, mid.right);
                cap(LineCap::Square, p, scale(e, -1.0f), 0.0f, mid.right, mid.left);
                return;
            }
            case LineCap::Round: {
                const Pair mid = pair(p, perp(e), 0.0f);
                cap(LineCap::Round, p, e, 0.0f, mid.left, mid.right);
                cap(LineCap::Round, p, scale(e, -1.0f), 0.0f, mid.right, mid.left);
                return;
            }
        }
    }

    JoinResult join(Point2 p, Point2 a, Point2 b, float len_in, float len_out, float adv_in,
                    float adv_out) {
        const Point2 na = perp(a);
        const Point2 nb = perp(b);
        const float c = stroke_tessellator_cross(a, b);
        const float d = std::clamp(dot(a, b), -1.0f, 1.0f);
        // Outer side: right for a left turn, left otherwise (a reversal picks
        // the left side, so its round join bulges forward).
        const float so = c > 0.0f ? -1.0f : 1.0f;
        const float si = -so;
        const float cos_half = std::sqrt(std::fmax(0.0f, (1.0f + d) * 0.5f));
        const float sin_half = std::sqrt(std::fmax(0.0f, (1.0f - d) * 0.5f));

        const std::uint32_t centre = vertex(p, p, adv_out);
        const std::uint32_t outer_in = vertex(add(p, scale(na, so * hw_)), p, adv_in);
        const std::uint32_t outer_out = vertex(add(p, scale(nb, so * hw_)), p, adv_out);

        // The inner offset lines meet at distance hw·tan(θ/2) from the
        // corner along both segments. When that stays within half of each
        // segment the two segments share the meeting point and the stroke
        // has no overlapping triangles (so translucent strokes blend evenly);
        // otherwise each segment keeps its own square end and a triangle
        // closes the inner notch.
        const float normal_sum = stroke_tessellator_length(add(na, nb));
        const bool shared_inner = cos_half > 1e-4f && normal_sum > 1e-6f &&
                                  hw_ * sin_half <= cos_half * 0.5f * std::fmin(len_in, len_out);
        JoinResult r{};
        if (shared_inner) {
            const Point2 mu = scale(add(na, nb), 1.0f / normal_sum);
            const Point2 ipos = add(p, scale(mu, si * hw_ / cos_half));
            const std::uint32_t inner_in = vertex(ipos, p, adv_in);
            const std::uint32_t inner_out =
                adv_in == adv_out ? inner_in : vertex(ipos, p, adv_out);
            tri(centre, inner_out, outer_in);
            tri(centre, outer_out, inner_out);
            if (si > 0.0f) {
                r.in_end = {inner_in, outer_in};
                r.out_start = {inner_out, outer_out};
            } else {
                r.in_end = {outer_in, inner_in};
                r.out_start = {outer_out, inner_out};
            }
        } else {
            const std::uint32_t inner_in = vertex(add(p, scale(na, si * hw_)), p, adv_in);
            const std::uint32_t inner_out = vertex(add(p, scale(nb, si * hw_)), p, adv_out);
            tri(centre, inner_in, inner_out);
            if (si > 0.0f) {
                r.in_end = {inner_in, outer_in};
                r.out_start = {inner_out, outer_out};
            } else {
                r.in_end = {outer_in, inner_in};
                r.out_start = {outer_out, inner_out};
            }
        }

        // Outer wedge between the two segment ends.
        switch (join_) {
            case LineJoin::Bevel:
                tri(centre, outer_in, outer_out);
                break;
            case LineJoin::Miter: {
                const Point2 sum = add(na, nb);
                const float sum_len = stroke_tessellator_length(sum);
                // Miter length over line width is 1 / cos(θ/2).
                if (cos_half > 1e-4f && sum_len > 1e-6f && 1.0f <= miter_limit_ * cos_half) {
                    const Point2 mu = scale(sum, 1.0f / sum_len);
                    const std::uint32_t tip =
                        vertex(add(p, scale(mu, so * hw_ / cos_half)), p, adv_out);
                    tri(centre, outer_in, tip);
                    tri(centre, tip, outer_out);
                } else {
                    tri(centre, outer_in, outer_out);
                }
                break;
            }
            case LineJoin::Round: {
                const float theta = std::atan2(std::fabs(c), d);
                const float sweep = so < 0.0f ? theta : -theta;
                arc(centre, p, scale(na, so), sweep, adv_out, outer_in, outer_out);
                break;
            }
        }
        return r;
    }

private:
    StrokeMesh& out_;
    float hw_;
    LineJoin join_;
    float miter_limit_;
    float arc_step_;
    bool overflow_ = false;
};

}  // namespace

GeometryResult<void> StrokeTessellator::tessellate(const TessPath& path,
                                                   const StrokeOptions& options, StrokeMesh& out) {
    out.clear();
    if (auto ok = flatten_path(path, options.tolerance, flat_); !ok) {
        return ok;
    }
    return tessellate_flat(flat_, options, out);
}

GeometryResult<void> StrokeTessellator::tessellate_flat(const FlatPath& flat,
                                                        const StrokeOptions& options,
                                                        StrokeMesh& out) {
    out.clear();
    if (!std::isfinite(options.line_width) || options.line_width < 0.0f) {
        return tl::unexpected(GeometryError{GeometryErrorKind::InvalidOption,
                                            "line width must be a finite number of at least 0"});
    }
    if (!std::isfinite(options.miter_limit)) {
        return tl::unexpected(
            GeometryError{GeometryErrorKind::InvalidOption, "miter limit must be finite"});
    }
    if (!std::isfinite(options.tolerance) || !(options.tolerance > 0.0f)) {
        return tl::unexpected(GeometryError{GeometryErrorKind::InvalidOption,
                                            "tolerance must be a positive finite number"});
    }
    if (options.line_width == 0.0f) {
        return {};
    }
    for (const Point2& p : flat.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            return tl::unexpected(GeometryError{GeometryErrorKind::NonFiniteCoordinate,
                                                "path point is not a finite number"});
        }
    }

    Emitter em(out, options);
    for (const FlatSubpath& sp : flat.subpaths) {
        // Drop zero-length segments.
        points_.clear();
        for (std::uint32_t i = sp.begin; i < sp.end; ++i) {
            const Point2 p = flat.points[i];
            if (points_.empty() || stroke_tessellator_length(sub(p, points_.back())) > kMinStrokeSegment) {
                points_.push_back(p);
            }
        }
        if (sp.closed) {
            while (points_.size() > 1 &&
                   stroke_tessellator_length(sub(points_.back(), points_.front())) <= kMinStrokeSegment) {
                points_.pop_back();
            }
        }
        const std::size_t n = points_.size();
        if (n == 0) {
            continue;
        }
        if (n == 1) {
            if (sp.has_segments) {
                em.dot_at(options.start_cap, points_[0]);
            }
            continue;
        }

        const std::size_t segs = sp.closed ? n : n - 1;
        advance_.assign(n + 1, 0.0f);
        for (std::size_t i = 0; i < segs; ++i) {
            const float len = stroke_tessellator_length(sub(points_[(i + 1) % n], points_[i]));
            advance_[i + 1] = advance_[i] + len;
        }
        auto dir = [&](std::size_t i) {
            const Point2 v = sub(points_[(i + 1) % n], points_[i]);
            return scale(v, 1.0f / stroke_tessellator_length(v));
        };
        auto seg_len = [&](std::size_t i) { return advance_[i + 1] - advance_[i]; };

        if (sp.closed) {
            const JoinResult first = em.join(points_[0], dir(segs - 1), dir(0), seg_len(segs - 1),
                                             seg_len(0), advance_[segs], 0.0f);
            Pair cur = first.out_start;
            for (std::size_t i = 1; i < n; ++i) {
                const JoinResult j = em.join(points_[i], dir(i - 1), dir(i), seg_len(i - 1),
                                             seg_len(i), advance_[i], advance_[i]);
                em.quad(cur, j.in_end);
                cur = j.out_start;
            }
            em.quad(cur, first.in_end);
        } else {
            const Point2 d0 = dir(0);
            const Pair start = em.pair(points_[0], perp(d0), 0.0f);
            em.cap(options.start_cap, points_[0], scale(d0, -1.0f), 0.0f, start.right, start.left);
            Pair cur = start;
            for (std::size_t i = 1; i + 1 < n; ++i) {
                const JoinResult j = em.join(points_[i], dir(i - 1), dir(i), seg_len(i - 1),
                                             seg_len(i), advance_[i], advance_[i]);
                em.quad(cur, j.in_end);
                cur = j.out_start;
            }
            const Point2 dl = dir(segs - 1);
            const Pair end = em.pair(points_[n - 1], perp(dl), advance_[n - 1]);
            em.quad(cur, end);
            em.cap(options.end_cap, points_[n - 1], dl, advance_[n - 1], end.left, end.right);
        }
        if (em.overflow()) {
            break;
        }
    }
    if (em.overflow()) {
        out.clear();
        return tl::unexpected(GeometryError{
            GeometryErrorKind::TooComplex,
            fmt::format("stroke needs more than {} vertices", kMaxStrokeVertices)});
    }
    // Offsets of points near the float range can overflow; nothing
    // non-finite may reach the GPU buffers.
    for (const StrokeVertex& v : out.vertices) {
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) ||
            !std::isfinite(v.advancement)) {
            out.clear();
            return tl::unexpected(GeometryError{GeometryErrorKind::NonFiniteCoordinate,
                                                "stroke overflows the float range"});
        }
    }
    return {};
}

}  // namespace quorble::render::geometry
