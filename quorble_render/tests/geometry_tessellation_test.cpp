#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "render/geometry/fill_tessellator.h"
#include "render/geometry/flatten.h"
#include "render/geometry/stroke_tessellator.h"

namespace quorble::render::geometry {
namespace {

constexpr double kGeometryTessellationPi = std::numbers::pi;

double tri_area(Point2 a, Point2 b, Point2 c) {
    return 0.5 * std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) -
                           (double(b.y) - a.y) * (double(c.x) - a.x));
}

bool in_tri(Point2 p, Point2 a, Point2 b, Point2 c) {
    auto side = [](Point2 p, Point2 a, Point2 b) {
        return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
    };
    const double d1 = side(p, a, b), d2 = side(p, b, c), d3 = side(p, c, a);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Works for both meshes through a position accessor.
template <typename Mesh, typename Pos>
double mesh_area(const Mesh& m, Pos pos) {
    double sum = 0.0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        sum += tri_area(pos(m.vertices[m.indices[i]]), pos(m.vertices[m.indices[i + 1]]),
                        pos(m.vertices[m.indices[i + 2]]));
    }
    return sum;
}

template <typename Mesh, typename Pos>
bool mesh_covers(const Mesh& m, Pos pos, Point2 p) {
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        if (in_tri(p, pos(m.vertices[m.indices[i]]), pos(m.vertices[m.indices[i + 1]]),
                   pos(m.vertices[m.indices[i + 2]]))) {
            return true;
        }
    }
    return false;
}

Point2 fill_pos(Point2 v) { return v; }
Point2 stroke_pos(const StrokeVertex& v) { return v.position; }

void expect_valid_indices(const std::vector<std::uint32_t>& idx, std::size_t vertex_count) {
    ASSERT_EQ(idx.size() % 3, 0u);
    for (std::uint32_t i : idx) {
        ASSERT_LT(i, vertex_count);
    }
}

// ---------------------------------------------------------------- fills

TessPath pentagram(float r) {
    TessPath p;
    for (int k = 0; k < 5; ++k) {
        const int j = (k * 2) % 5;
        const double a = kGeometryTessellationPi / 2 + j * 2 * kGeometryTessellationPi / 5;
        const Point2 pt{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))};
        if (k == 0) {
            p.move_to(pt);
        } else {
            p.line_to(pt);
        }
    }
    p.close();
    return p;
}

TEST(FillTessellation, PentagramFollowsFillRule) {
    const double R = 100.0;
    const double r = R * std::cos(2 * kGeometryTessellationPi / 5) / std::cos(kGeometryTessellationPi / 5);  // inner pentagon radius
    const double pentagon = 2.5 * r * r * std::sin(2 * kGeometryTessellationPi / 5);
    const double star = 10 * 0.5 * R * r * std::sin(kGeometryTessellationPi / 5);

    struct Case {
        FillRule rule;
        double area;
        bool centre_filled;
    };
    for (const Case& c : {Case{FillRule::EvenOdd, star - pentagon, false},
                          Case{FillRule::NonZero, star, true}}) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        FillTessellator tess;
        FillMesh mesh;
        ASSERT_TRUE(tess.tessellate(pentagram(static_cast<float>(R)), {0.1f, c.rule}, mesh));
        expect_valid_indices(mesh.indices, mesh.vertices.size());
        EXPECT_NEAR(mesh_area(mesh, fill_pos), c.area, 0.01);
        EXPECT_EQ(mesh_covers(mesh, fill_pos, {0.0f, 0.0f}), c.centre_filled);
        EXPECT_EQ(mesh_covers(mesh, fill_pos, {0.0f, 5.0f}), c.centre_filled);
        EXPECT_TRUE(mesh_covers(mesh, fill_pos, {0.0f, 90.0f}));    // top tip
        EXPECT_FALSE(mesh_covers(mesh, fill_pos, {0.0f, -60.0f}));  // between bottom tips
    }
}

TEST(FillTessellation, SquareWithHole) {
    auto square = [](TessPath& p, float lo, float hi, bool ccw) {
        p.move_to({lo, lo});
        if (ccw) {
            p.line_to({hi, lo});
            p.line_to({hi, hi});
            p.line_to({lo, hi});
        } else {
            p.line_to({lo, hi});
            p.line_to({hi, hi});
            p.line_to({hi, lo});
        }
        p.close();
    };
    struct Case {
        FillRule rule;
        bool hole_reversed;
        double area;
    };
    for (const Case& c : {Case{FillRule::EvenOdd, true, 7500.0}, Case{FillRule::EvenOdd, false, 7500.0},
                          Case{FillRule::NonZero, true, 7500.0},
                          Case{FillRule::NonZero, false, 10000.0}}) {
        SCOPED_TRACE(::testing::Message() << "rule " << int(c.rule) << " reversed " << c.hole_reversed);
        TessPath p;
        square(p, 0.0f, 100.0f, true);
        square(p, 25.0f, 75.0f, !c.hole_reversed);
        FillTessellator tess;
        FillMesh mesh;
        ASSERT_TRUE(tess.tessellate(p, {0.1f, c.rule}, mesh));
        expect_valid_indices(mesh.indices, mesh.vertices.size());
        EXPECT_NEAR(mesh_area(mesh, fill_pos), c.area, 1e-3);
        EXPECT_EQ(mesh_covers(mesh, fill_pos, {50.0f, 50.0f}), c.area == 10000.0);
        EXPECT_TRUE(mesh_covers(mesh, fill_pos, {10.0f, 10.0f}));
    }
}

TEST(FillTessellation, OpenSubpathIsClosedAndCurvesAreFlattened) {
    FillTessellator tess;  // one tessellator reused, as the generator does
    FillMesh mesh;

    TessPath open;
    open.move_to({0, 0});
    open.line_to({100, 0});
    open.line_to({100, 100});
    ASSERT_TRUE(tess.tessellate(open, {}, mesh));
    EXPECT_NEAR(mesh_area(mesh, fill_pos), 5000.0, 1e-3);

    // Circle of radius 100 from four cubics.
    const float r = 100.0f, k = 0.55191505f * r;
    TessPath circle;
    circle.move_to({-r, 0});
    circle.cubic_to({-r, -k}, {-k, -r}, {0, -r});
    circle.cubic_to({k, -r}, {r, -k}, {r, 0});
    circle.cubic_to({r, k}, {k, r}, {0, r});
    circle.cubic_to({-k, r}, {-r, k}, {-r, 0});
    circle.close();
    ASSERT_TRUE(tess.tessellate(circle, {0.1f, FillRule::EvenOdd}, mesh));
    // Chords cut at most `tolerance` off the rim.
    const double exact = kGeometryTessellationPi * r * r;
    EXPECT_LT(mesh_area(mesh, fill_pos), exact + 0.1);
    EXPECT_GT(mesh_area(mesh, fill_pos), exact - 2 * kGeometryTessellationPi * r * 0.1);
}

TEST(FillTessellation, CrossingStormIsRefusedAsTooComplex) {
    // Star polygons {n/(n-1)/2}: every edge crosses nearly every other, about
    // n²/4 crossings in all; GLU would take seconds past the cap.
    auto star = [](int n) {
        TessPath p;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kGeometryTessellationPi * ((i * (n / 2)) % n) / n;
            const Point2 q{static_cast<float>(400 * std::cos(a)), static_cast<float>(400 * std::sin(a))};
            i == 0 ? p.move_to(q) : p.line_to(q);
        }
        p.close();
        return p;
    };
    FillTessellator tess;
    FillMesh mesh;
    EXPECT_TRUE(tess.tessellate(star(101), {}, mesh));  // ~4,900 crossings
    EXPECT_FALSE(mesh.indices.empty());
    auto refused = tess.tessellate(star(1001), {}, mesh);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, GeometryErrorKind::TooComplex);
    EXPECT_TRUE(mesh.indices.empty());
    // The tessellator stays usable after a refusal.
    EXPECT_TRUE(tess.tessellate(pentagram(100.0f), {}, mesh));
    EXPECT_FALSE(mesh.indices.empty());
}

// ---------------------------------------------------------------- flattening

TEST(Flattening, ChordsStayWithinTolerance) {
    const Point2 p0{0, 0}, c1{50, 300}, c2{250, -300}, p1{300, 0};
    auto cubic = [&](double t) {
        const double u = 1 - t;
        return std::pair<double, double>{
            u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p1.x,
            u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p1.y};
    };
    for (float tol : {2.0f, 0.1f, 0.01f}) {
        SCOPED_TRACE(tol);
        TessPath p;
        p.move_to(p0);
        p.cubic_to(c1, c2, p1);
        FlatPath flat;
        ASSERT_TRUE(flatten_path(p, tol, flat));
        ASSERT_EQ(flat.subpaths.size(), 1u);
        const auto n = flat.points.size() - 1;
        // Sample the curve inside each chord's parameter range and measure
        // the distance to that chord.
        double worst = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const Point2 a = flat.points[i], b = flat.points[i + 1];
            for (int s = 1; s < 16; ++s) {
                const auto [x, y] = cubic((i + s / 16.0) / n);
                const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
                const double len = std::hypot(dx, dy);
                const double dist = std::fabs(dx * (y - a.y) - dy * (x - a.x)) / len;
                worst = std::max(worst, dist);
            }
        }
        EXPECT_LE(worst, tol * 1.001);
        EXPECT_LT(n, 4 * cubic_segment_count(p0, c1, c2, p1, tol * 4.0f) + 1);  // not wildly over-split
    }
}

TEST(Flattening, SegmentCountIsCappedForTinyTolerance) {
    EXPECT_EQ(cubic_segment_count({0, 0}, {1e6f, 1e6f}, {-1e6f, 1e6f}, {0, 0}, 1e-6f),
              kMaxCurveSegments);
    EXPECT_EQ(quad_segment_count({0, 0}, {1e6f, 1e6f}, {0, 0}, 1e-6f), kMaxCurveSegments);
    EXPECT_EQ(quad_segment_count({0, 0}, {5, 0}, {10, 0}, 0.1f), 1u);  // straight
}

// ---------------------------------------------------------------- strokes

TessPath corner_path() {
    TessPath p;
    p.move_to({0, 0});
    p.line_to({100, 0});
    p.line_to({100, 100});
    return p;
}

TEST(StrokeTessellation, JoinsAndCapsOfAnOpenCorner) {
    // Width 10 along (0,0)-(100,0)-(100,100): the two straight runs cover
    // 1975 without overlap; joins add to the outer corner, caps at the ends.
    const double base = 1975.0;
    struct Case {
        LineJoin join;
        LineCap cap;
        float miter_limit;
        double area;
        bool covers_outer_corner;  // (104, -4): only a miter reaches it
        bool covers_before_start;  // (-3, 0)
    };
    const Case cases[] = {
        {LineJoin::Bevel, LineCap::Butt, 4.0f, base + 12.5, false, false},
        {LineJoin::Miter, LineCap::Butt, 4.0f, base + 25.0, true, false},
        {LineJoin::Miter, LineCap::Butt, 1.2f, base + 12.5, false, false},  // over the limit
        {LineJoin::Round, LineCap::Butt, 4.0f, base + 25.0 * kGeometryTessellationPi / 4, false, false},
        {LineJoin::Bevel, LineCap::Square, 4.0f, base + 12.5 + 100.0, false, true},
        {LineJoin::Bevel, LineCap::Round, 4.0f, base + 12.5 + 25.0 * kGeometryTessellationPi, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "join " << int(c.join) << " cap " << int(c.cap)
                                        << " limit " << c.miter_limit);
        StrokeOptions o;
        o.line_width = 10.0f;
        o.start_cap = o.end_cap = c.cap;
        o.line_join = c.join;
        o.miter_limit = c.miter_limit;
        o.tolerance = 0.001f;
        StrokeTessellator tess;
        StrokeMesh mesh;
        ASSERT_TRUE(tess.tessellate(corner_path(), o, mesh));
        expect_valid_indices(mesh.indices, mesh.vertices.size());
        EXPECT_NEAR(mesh_area(mesh, stroke_pos), c.area, 0.05);
        EXPECT_EQ(mesh_covers(mesh, stroke_pos, {104.0f, -4.0f}), c.covers_outer_corner);
        EXPECT_EQ(mesh_covers(mesh, stroke_pos, {-3.0f, 0.0f}), c.covers_before_start);
        EXPECT_TRUE(mesh_covers(mesh, stroke_pos, {50.0f, 4.0f}));
        EXPECT_FALSE(mesh_covers(mesh, stroke_pos, {50.0f, 6.0f}));

        // Every vertex reports the distance along the path of its centre,
        // and lies within the miter reach of a right angle (hw·√2) of it.
        for (const StrokeVertex& v : mesh.vertices) {
            const float expected = v.centre.y == 0.0f ? v.centre.x : 100.0f + v.centre.y;
            ASSERT_NEAR(v.advancement, expected, 1e-4f);
            const float off = std::hypot(v.position.x - v.centre.x, v.position.y - v.centre.y);
            ASSERT_LE(off, 5.0f * std::sqrt(2.0f) + 1e-3f);
        }
    }
}

TEST(StrokeTessellation, AdvancementFollowsACurve) {
    // Half circle of radius 100 from two cubics: advancement climbs with the
    // arc length to about 100π.
    const float r = 100.0f, k = 0.55191505f * r;
    TessPath p;
    p.move_to({-r, 0});
    p.cubic_to({-r, k}, {-k, r}, {0, r});
    p.cubic_to({k, r}, {r, k}, {r, 0});
    StrokeOptions o;
    o.line_width = 4.0f;
    o.line_join = LineJoin::Round;
    StrokeTessellator tess;
    StrokeMesh mesh;
    ASSERT_TRUE(tess.tessellate(p, o, mesh));
    float max_adv = 0.0f;
    for (const StrokeVertex& v : mesh.vertices) {
        max_adv = std::max(max_adv, v.advancement);
        // Along a half circle the advancement is the angle from the start.
        const float angle = std::atan2(v.centre.y, -v.centre.x);
        ASSERT_NEAR(v.advancement, angle * r, 0.5f);
    }
    EXPECT_NEAR(max_adv, kGeometryTessellationPi * r, 0.5);
}

TEST(StrokeTessellation, ClosedSquareHasJoinsAtEveryCornerAndNoOverlap) {
    TessPath p;
    p.move_to({0, 0});
    p.line_to({100, 0});
    p.line_to({100, 100});
    p.line_to({0, 100});
    p.close();
    struct Case {
        LineJoin join;
        double area;
    };
    for (const Case& c : {Case{LineJoin::Miter, 110.0 * 110.0 - 90.0 * 90.0},
                          Case{LineJoin::Bevel, 110.0 * 110.0 - 90.0 * 90.0 - 4 * 12.5}}) {
        SCOPED_TRACE(int(c.join));
        StrokeOptions o;
        o.line_width = 10.0f;
        o.line_join = c.join;
        o.start_cap = o.end_cap = LineCap::Round;  // caps never apply to a closed sub-path
        StrokeTessellator tess;
        StrokeMesh mesh;
        ASSERT_TRUE(tess.tessellate(p, o, mesh));
        expect_valid_indices(mesh.indices, mesh.vertices.size());
        EXPECT_NEAR(mesh_area(mesh, stroke_pos), c.area, 1e-2);
        EXPECT_FALSE(mesh_covers(mesh, stroke_pos, {50.0f, 50.0f}));
        EXPECT_EQ(mesh_covers(mesh, stroke_pos, {-4.0f, -4.0f}), c.join == LineJoin::Miter);
        float max_adv = 0.0f;
        for (const StrokeVertex& v : mesh.vertices) {
            max_adv = std::max(max_adv, v.advancement);
        }
        EXPECT_FLOAT_EQ(max_adv, 400.0f);
    }
}

TEST(StrokeTessellation, CurvedStrokeDoesNotOverlapItself) {
    // A stroked circle is an annulus; overlapping triangles on the inner side
    // of each join (which would blend a translucent stroke twice) would add
    // about 25π to the triangle area sum.
    const float r = 100.0f, k = 0.55191505f * r;
    TessPath circle;
    circle.move_to({-r, 0});
    circle.cubic_to({-r, -k}, {-k, -r}, {0, -r});
    circle.cubic_to({k, -r}, {r, -k}, {r, 0});
    circle.cubic_to({r, k}, {k, r}, {0, r});
    circle.cubic_to({-k, r}, {-r, k}, {-r, 0});
    circle.close();
    for (LineJoin join : {LineJoin::Miter, LineJoin::Round, LineJoin::Bevel}) {
        SCOPED_TRACE(int(join));
        StrokeOptions o;
        o.line_width = 10.0f;
        o.line_join = join;
        o.tolerance = 0.01f;
        StrokeTessellator tess;
        StrokeMesh mesh;
        ASSERT_TRUE(tess.tessellate(circle, o, mesh));
        EXPECT_NEAR(mesh_area(mesh, stroke_pos), kGeometryTessellationPi * (105.0 * 105.0 - 95.0 * 95.0), 10.0);
    }
}

TEST(StrokeTessellation, DegenerateInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        TessPath path;
        LineCap cap;
        double area;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", TessPath{}, LineCap::Round, 0.0});
    {
        TessPath p;
        p.move_to({3, 4});
        cases.push_back({"lone move-to", p, LineCap::Round, 0.0});
    }
    {
        TessPath p;
        p.move_to({3, 4});
        p.line_to({3, 4});
        cases.push_back({"zero-length, butt", p, LineCap::Butt, 0.0});
        cases.push_back({"zero-length, round dot", p, LineCap::Round, 25.0 * kGeometryTessellationPi});
        cases.push_back({"zero-length, square dot", p, LineCap::Square, 100.0});
    }
    {
        TessPath p;
        p.move_to({0, 0});
        p.line_to({50, 0});
        p.line_to({50, 0});
        p.line_to({50, 0});
        p.line_to({100, 0});
        cases.push_back({"repeated points", p, LineCap::Butt, 1000.0});
    }
    {
        TessPath p;
        p.move_to({0, 0});
        p.line_to({100, 0});
        p.line_to({50, 0});  // reversal
        cases.push_back({"reversal", p, LineCap::Butt, 1500.0 + 25.0 * kGeometryTessellationPi / 2});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrokeOptions o;
        o.line_width = 10.0f;
        o.start_cap = o.end_cap = c.cap;
        o.line_join = LineJoin::Round;
        o.tolerance = 0.001f;
        StrokeTessellator tess;
        StrokeMesh mesh;
        ASSERT_TRUE(tess.tessellate(c.path, o, mesh));
        expect_valid_indices(mesh.indices, mesh.vertices.size());
        for (const StrokeVertex& v : mesh.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                        std::isfinite(v.advancement));
        }
        EXPECT_NEAR(mesh_area(mesh, stroke_pos), c.area, 0.05);
        FillTessellator fill;
        FillMesh fmesh;
        ASSERT_TRUE(fill.tessellate(c.path, {}, fmesh));
        EXPECT_NEAR(mesh_area(fmesh, fill_pos), 0.0, 1e-6);
    }

    // Points near the float range: an error or finite vertices, never NaN.
    TessPath huge;
    huge.move_to({-3e38f, 0});
    huge.line_to({3e38f, 1e38f});
    huge.line_to({0, -3e38f});
    StrokeTessellator huge_stroke;
    StrokeMesh huge_mesh;
    StrokeOptions huge_options;
    huge_options.line_width = 1e37f;
    if (huge_stroke.tessellate(huge, huge_options, huge_mesh)) {
        for (const StrokeVertex& v : huge_mesh.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
        }
    } else {
        EXPECT_TRUE(huge_mesh.vertices.empty());
    }

    TessPath bad;
    bad.move_to({0, 0});
    bad.line_to({nan, 5});
    bad.line_to({5, 5});
    StrokeTessellator stroke;
    StrokeMesh smesh;
    auto s = stroke.tessellate(bad, {}, smesh);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind, GeometryErrorKind::NonFiniteCoordinate);
    EXPECT_TRUE(smesh.vertices.empty());
    FillTessellator fill;
    FillMesh fmesh;
    auto f = fill.tessellate(bad, {}, fmesh);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().kind, GeometryErrorKind::NonFiniteCoordinate);
}

TEST(StrokeTessellation, InvalidOptionsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float width, miter, tolerance;
    };
    for (const Case& c : {Case{-1.0f, 4.0f, 0.1f}, Case{nan, 4.0f, 0.1f}, Case{inf, 4.0f, 0.1f},
                          Case{1.0f, nan, 0.1f}, Case{1.0f, 4.0f, 0.0f}, Case{1.0f, 4.0f, nan}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " " << c.miter << " " << c.tolerance);
        StrokeOptions o;
        o.line_width = c.width;
        o.miter_limit = c.miter;
        o.tolerance = c.tolerance;
        StrokeTessellator tess;
        StrokeMesh mesh;
        auto r = tess.tessellate(corner_path(), o, mesh);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, GeometryErrorKind::InvalidOption);
    }
}

}  // namespace
}  // namespace quorble::render::geometry
