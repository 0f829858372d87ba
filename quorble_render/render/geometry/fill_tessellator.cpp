#include "render/geometry/fill_tessellator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

#include <GL/glu.h>
#include <fmt/format.h>

namespace quorble::render::geometry {

// GLU hands back the `void*` we give each vertex; each points at one of
// these, kept at a stable address (deque) until the polygon ends.
struct TessVertex {
    std::array<GLdouble, 3> coords;
    std::uint32_t index;
};

struct FillTessellator::State {
    GLUtesselator* tess = nullptr;
    std::deque<TessVertex> vertices;
    FillMesh* out = nullptr;
    // Vertices of the triangle being assembled (GL_TRIANGLES with edge flags
    // on: GLU emits only independent triangles).
    std::array<std::uint32_t, 3> pending{};
    int pending_count = 0;
    GLenum error = 0;
    bool overflow = false;

    std::uint32_t output_index(TessVertex* v) {
        if (v->index == UINT32_MAX) {
            if (out->vertices.size() >= kMaxFillVertices) {
                overflow = true;
                return 0;
            }
            v->index = static_cast<std::uint32_t>(out->vertices.size());
            out->vertices.push_back(
                {static_cast<float>(v->coords[0]), static_cast<float>(v->coords[1])});
        }
        return v->index;
    }
};

namespace {

using State = FillTessellator::State;

void GLAPIENTRY on_begin(GLenum, void* data) {
    static_cast<State*>(data)->pending_count = 0;
}

void GLAPIENTRY on_edge_flag(GLboolean, void*) {
    // Registering an edge-flag callback makes GLU emit plain triangles only.
}

void GLAPIENTRY on_vertex(void* vertex, void* data) {
    auto* s = static_cast<State*>(data);
    if (s->overflow) {
        return;
    }
    s->pending[static_cast<std::size_t>(s->pending_count++)] =
        s->output_index(static_cast<TessVertex*>(vertex));
    if (s->pending_count == 3) {
        s->pending_count = 0;
        if (s->overflow) {
            return;
        }
        s->out->indices.insert(s->out->indices.end(), s->pending.begin(), s->pending.end());
    }
}

void GLAPIENTRY on_end(void*) {}

void GLAPIENTRY on_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out_vertex, void* data) {
    auto* s = static_cast<State*>(data);
    s->vertices.push_back(TessVertex{{coords[0], coords[1], 0.0}, UINT32_MAX});
    *out_vertex = &s->vertices.back();
}

void GLAPIENTRY on_error(GLenum code, void* data) {
    auto* s = static_cast<State*>(data);
    if (s->error == 0) {
        s->error = code;
    }
}

}  // namespace

GeometryResult<std::size_t> FillTessellator::check_complexity(const FlatPath& flat) {
    edges_.clear();
    for (const FlatSubpath& sp : flat.subpaths) {
        if (sp.end - sp.begin < 3) {
            continue;
        }
        for (std::uint32_t i = sp.begin; i < sp.end; ++i) {
            const Point2 a = flat.points[i];
            const Point2 b = flat.points[i + 1 < sp.end ? i + 1 : sp.begin];
            if (a == b) {
                continue;  // crosses nothing
            }
            edges_.push_back({a, b, std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y),
                              std::fmax(a.y, b.y)});
        }
    }
    // Coordinates are finite here, so `<` is a strict weak ordering.
    std::sort(edges_.begin(), edges_.end(),
              [](const SweepEdge& l, const SweepEdge& r) { return l.min_x < r.min_x; });

    auto orient = [](Point2 p, Point2 q, Point2 r) {
        const double v = (double(q.x) - p.x) * (double(r.y) - p.y) -
                         (double(q.y) - p.y) * (double(r.x) - p.x);
        return (v > 0.0) - (v < 0.0);
    };
    auto too_complex = [](std::string what) {
        return tl::unexpected(GeometryError{GeometryErrorKind::TooComplex, std::move(what)});
    };

    active_.clear();
    std::uint64_t work = 0;
    std::size_t crossings = 0;
    for (std::uint32_t ei = 0; ei < edges_.size(); ++ei) {
        const SweepEdge& e = edges_[ei];
        for (std::size_t k = 0; k < active_.size();) {
            const SweepEdge& o = edges_[active_[k]];
            if (o.max_x < e.min_x) {
                active_[k] = active_.back();
                active_.pop_back();
                continue;
            }
            ++k;
            if (++work > kMaxFillSweepWork) {
                return too_complex("fill needs too many edge comparisons");
            }
            if (o.max_y < e.min_y || e.max_y < o.min_y) {
                continue;
            }
            // Proper crossings only: edges sharing an end point do not count.
            const int o1 = orient(e.a, e.b, o.a), o2 = orient(e.a, e.b, o.b);
            const int o3 = orient(o.a, o.b, e.a), o4 = orient(o.a, o.b, e.b);
            if (o1 * o2 < 0 && o3 * o4 < 0 && ++crossings > kMaxFillCrossings) {
                return too_complex(
                    fmt::format("fill path crosses itself more than {} times", kMaxFillCrossings));
            }
        }
        active_.push_back(ei);
    }
    return crossings;
}

FillTessellator::FillTessellator() : state_(std::make_unique<State>()) {}

FillTessellator::~FillTessellator() {
    if (state_->tess != nullptr) {
        gluDeleteTess(state_->tess);
    }
}

GeometryResult<void> FillTessellator::tessellate(const TessPath& path, const FillOptions& options,
                                                 FillMesh& out) {
    out.clear();
    if (auto ok = flatten_path(path, options.tolerance, flat_); !ok) {
        return ok;
    }
    return tessellate_flat(flat_, options.fill_rule, out);
}

GeometryResult<void> FillTessellator::check_points(const FlatPath& flat) {
    if (flat.points.size() > kMaxFlattenedPoints) {
        return tl::unexpected(GeometryError{
            GeometryErrorKind::TooComplex,
            fmt::format("fill path has more than {} points", kMaxFlattenedPoints)});
    }
    for (const Point2& p : flat.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            return tl::unexpected(GeometryError{GeometryErrorKind::NonFiniteCoordinate,
                                                "path point is not a finite number"});
        }
    }
    return {};
}

GeometryResult<void> FillTessellator::tessellate_flat(const FlatPath& flat, FillRule rule,
                                                      FillMesh& out) {
    out.clear();
    if (auto ok = check_points(flat); !ok) {
        return ok;
    }
    switch (sweep_.triangulate(flat, rule, out)) {
    case SweepOutcome::Done:
        return {};
    case SweepOutcome::TooComplex:
        return tl::unexpected(GeometryError{GeometryErrorKind::TooComplex,
                                            "fill needs too many edge comparisons"});
    case SweepOutcome::Crossing:
        // Crossing edges, or the rare path where rounding makes nearly
        // touching edges look crossed: libGLU splits them.
        break;
    }
    if (auto crossings = check_complexity(flat); !crossings) {
        return tl::unexpected(std::move(crossings.error()));
    }
    return tessellate_glu(flat, rule, out);
}

GeometryResult<void> FillTessellator::tessellate_flat_reference(const FlatPath& flat,
                                                                FillRule rule, FillMesh& out) {
    out.clear();
    if (auto ok = check_points(flat); !ok) {
        return ok;
    }
    if (auto crossings = check_complexity(flat); !crossings) {
        return tl::unexpected(std::move(crossings.error()));
    }
    return tessellate_glu(flat, rule, out);
}

GeometryResult<void> FillTessellator::tessellate_glu(const FlatPath& flat, FillRule rule,
                                                     FillMesh& out) {
    out.clear();
    State& s = *state_;
    if (s.tess == nullptr) {
        s.tess = gluNewTess();
        if (s.tess == nullptr) {
            return tl::unexpected(GeometryError{GeometryErrorKind::TessellatorFailed,
                                                "could not create the fill tessellator"});
        }
        using Fn = void(GLAPIENTRY*)();
        gluTessCallback(s.tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(&on_begin));
        gluTessCallback(s.tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Fn>(&on_edge_flag));
        gluTessCallback(s.tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Fn>(&on_vertex));
        gluTessCallback(s.tess, GLU_TESS_END_DATA, reinterpret_cast<Fn>(&on_end));
        gluTessCallback(s.tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Fn>(&on_combine));
        gluTessCallback(s.tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Fn>(&on_error));
        // A fixed normal keeps GLU from estimating one, which fails on
        // collinear input, and makes the winding sign stable.
        gluTessNormal(s.tess, 0.0, 0.0, 1.0);
    }
    gluTessProperty(s.tess, GLU_TESS_WINDING_RULE,
                    rule == FillRule::EvenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);

    s.vertices.clear();
    s.out = &out;
    s.pending_count = 0;
    s.error = 0;
    s.overflow = false;

    gluTessBeginPolygon(s.tess, &s);
    for (const FlatSubpath& sp : flat.subpaths) {
        // Fewer than 3 points enclose nothing.
        if (sp.end - sp.begin < 3) {
            continue;
        }
        gluTessBeginContour(s.tess);
        for (std::uint32_t i = sp.begin; i < sp.end; ++i) {
            const Point2 p = flat.points[i];
            s.vertices.push_back(TessVertex{{p.x, p.y, 0.0}, UINT32_MAX});
            gluTessVertex(s.tess, s.vertices.back().coords.data(), &s.vertices.back());
        }
        gluTessEndContour(s.tess);
    }
    gluTessEndPolygon(s.tess);
    s.out = nullptr;
    s.vertices.clear();

    if (s.overflow) {
        out.clear();
        return tl::unexpected(GeometryError{
            GeometryErrorKind::TooComplex,
            fmt::format("fill needs more than {} vertices", kMaxFillVertices)});
    }
    if (s.error != 0) {
        out.clear();
        return tl::unexpected(GeometryError{
            GeometryErrorKind::TessellatorFailed,
            fmt::format("fill tessellation failed: {}",
                        reinterpret_cast<const char*>(gluErrorString(s.error)))});
    }
    return {};
}

}  // namespace quorble::render::geometry
