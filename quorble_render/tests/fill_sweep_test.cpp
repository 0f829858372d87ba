#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/font_face.h"
#include "core/text/glyph_outline.h"
#include "core/types/shape.h"
#include "render/geometry/core_path.h"
#include "render/geometry/fill_sweep.h"
#include "render/geometry/fill_tessellator.h"
#include "render/geometry/flatten.h"
#include "render/geometry/shape_path.h"

namespace quorble::render::geometry {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kGrid = 256;

double cross(Point2 o, Point2 a, Point2 b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

struct Box {
    double x0, y0, x1, y1;
    double sx(int i) const { return x0 + (x1 - x0) * (i + 0.5) / kGrid; }
    double sy(int j) const { return y0 + (y1 - y0) * (j + 0.5) / kGrid; }
};

Box bounds_of(const FlatPath& flat) {
    Box b{1e30, 1e30, -1e30, -1e30};
    for (const Point2& p : flat.points) {
        b.x0 = std::min(b.x0, double(p.x));
        b.y0 = std::min(b.y0, double(p.y));
        b.x1 = std::max(b.x1, double(p.x));
        b.y1 = std::max(b.y1, double(p.y));
    }
    const double pad = 0.02 * std::max(b.x1 - b.x0, b.y1 - b.y0) + 1e-3;
    return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

// Samples of the grid covered by at least one triangle (edges included).
std::vector<std::uint8_t> coverage(const FillMesh& m, const Box& box) {
    std::vector<std::uint8_t> hit(kGrid * kGrid, 0);
    const double dx = (box.x1 - box.x0) / kGrid, dy = (box.y1 - box.y0) / kGrid;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Point2 a = m.vertices[m.indices[t]], b = m.vertices[m.indices[t + 1]],
                     c = m.vertices[m.indices[t + 2]];
        if (cross(a, b, c) == 0.0) {
            continue;  // covers nothing (the inside test below would take its whole line)
        }
        const int i0 = std::max(0, int(std::floor((std::min({a.x, b.x, c.x}) - box.x0) / dx)));
        const int i1 = std::min(kGrid - 1, int(std::ceil((std::max({a.x, b.x, c.x}) - box.x0) / dx)));
        const int j0 = std::max(0, int(std::floor((std::min({a.y, b.y, c.y}) - box.y0) / dy)));
        const int j1 = std::min(kGrid - 1, int(std::ceil((std::max({a.y, b.y, c.y}) - box.y0) / dy)));
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                const double px = box.sx(i), py = box.sy(j);
                auto side = [&](Point2 u, Point2 w) {
                    return (double(w.x) - u.x) * (py - u.y) - (double(w.y) - u.y) * (px - u.x);
                };
                const double d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
                const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
                if (!(neg && pos)) {
                    hit[std::size_t(j) * kGrid + std::size_t(i)] = 1;
                }
            }
        }
    }
    return hit;
}

// Samples closer to a path edge than a small margin: there rounding may
// decide either way.
std::vector<std::uint8_t> near_edges(const FlatPath& flat, const Box& box) {
    std::vector<std::uint8_t> near(kGrid * kGrid, 0);
    const double dx = (box.x1 - box.x0) / kGrid, dy = (box.y1 - box.y0) / kGrid;
    const double margin = 0.05 * std::min(dx, dy);
    for (const FlatSubpath& sp : flat.subpaths) {
        for (std::uint32_t k = sp.begin; k < sp.end; ++k) {
            const Point2 a = flat.points[k];
            const Point2 b = flat.points[k + 1 < sp.end ? k + 1 : sp.begin];
            const int i0 = std::max(0, int((std::min(a.x, b.x) - margin - box.x0) / dx) - 1);
            const int i1 = std::min(kGrid - 1, int((std::max(a.x, b.x) + margin - box.x0) / dx) + 1);
            const int j0 = std::max(0, int((std::min(a.y, b.y) - margin - box.y0) / dy) - 1);
            const int j1 = std::min(kGrid - 1, int((std::max(a.y, b.y) + margin - box.y0) / dy) + 1);
            const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
            const double len2 = ex * ex + ey * ey;
            for (int j = j0; j <= j1; ++j) {
                for (int i = i0; i <= i1; ++i) {
                    const double px = box.sx(i) - a.x, py = box.sy(j) - a.y;
                    const double t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0.0;
                    if (std::hypot(px - t * ex, py - t * ey) <= margin) {
                        near[std::size_t(j) * kGrid + std::size_t(i)] = 1;
                    }
                }
            }
        }
    }
    return near;
}

// Every triangle counter-clockwise with positive area, every index valid.
void expect_sound_triangles(const FillMesh& m) {
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (std::uint32_t i : m.indices) {
        ASSERT_LT(i, m.vertices.size());
    }
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        ASSERT_GT(cross(m.vertices[m.indices[t]], m.vertices[m.indices[t + 1]],
                        m.vertices[m.indices[t + 2]]),
                  0.0)
            << "triangle " << t / 3;
    }
}

// Whether two edges of the path cross at a point inside both.
bool crosses_itself(const FlatPath& flat) {
    std::vector<std::pair<Point2, Point2>> edges;
    for (const FlatSubpath& sp : flat.subpaths) {
        for (std::uint32_t k = sp.begin; sp.end - sp.begin >= 3 && k < sp.end; ++k) {
            edges.emplace_back(flat.points[k], flat.points[k + 1 < sp.end ? k + 1 : sp.begin]);
        }
    }
    auto sign = [](double v) { return (v > 0) - (v < 0); };
    for (std::size_t i = 0; i < edges.size(); ++i) {
        for (std::size_t j = i + 1; j < edges.size(); ++j) {
            const auto [a, b] = edges[i];
            const auto [c, d] = edges[j];
            if (sign(cross(a, b, c)) * sign(cross(a, b, d)) < 0 &&
                sign(cross(c, d, a)) * sign(cross(c, d, b)) < 0) {
                return true;
            }
        }
    }
    return false;
}

// Our triangulation of `flat` must succeed and cover exactly the samples
// libGLU's covers, away from the path's edges.
void expect_same_coverage(const FlatPath& flat, FillRule rule, const std::string& what,
                          bool sweep_must_take_it = true) {
    SCOPED_TRACE(what);
    FillTessellator tess;
    FillMesh ours, reference;
    ASSERT_TRUE(tess.tessellate_flat_reference(flat, rule, reference).has_value());
    if (sweep_must_take_it) {
        SweepTriangulator sweep;
        ASSERT_EQ(sweep.triangulate(flat, rule, ours), SweepOutcome::Done);
        expect_sound_triangles(ours);
    } else {
        ASSERT_TRUE(tess.tessellate_flat(flat, rule, ours).has_value());
    }
    const Box box = bounds_of(flat);
    const auto a = coverage(ours, box), b = coverage(reference, box), skip = near_edges(flat, box);
    int differ = 0, inside = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!skip[k]) {
            differ += a[k] != b[k] ? 1 : 0;
            inside += b[k];
        }
    }
    EXPECT_EQ(differ, 0) << "of " << inside << " covered samples";

}

FlatPath flatten(const TessPath& path) {
    FlatPath flat;
    EXPECT_TRUE(flatten_path(path, 0.1f, flat).has_value());
    return flat;
}

FlatPath polygons(const std::vector<std::vector<Point2>>& contours) {
    TessPath p;
    for (const auto& c : contours) {
        p.move_to(c[0]);
        for (std::size_t i = 1; i < c.size(); ++i) {
            p.line_to(c[i]);
        }
        p.close();
    }
    return flatten(p);
}

constexpr FillRule kRules[] = {FillRule::EvenOdd, FillRule::NonZero};

TEST(FillSweep, ShapesOfTheShapeGeneratorMatchTheReference) {
    std::vector<std::pair<std::string, core::Shape>> shapes;
    auto add = [&](std::string name, core::ShapeType type, float w, float h, float round) {
        core::Shape s;
        s.shape_type = std::move(type);
        s.width = w;
        s.height = h;
        s.roundness = round;
        shapes.emplace_back(std::move(name), s);
    };
    add("rect", core::ShapeType::Rect{}, 200, 100, 0);
    add("rounded rect", core::ShapeType::Rect{}, 200, 100, 40);
    add("ellipse", core::ShapeType::Circle{}, 300, 120, 0);
    add("tiny circle", core::ShapeType::Circle{}, 2, 2, 0);
    for (std::uint32_t n : {3u, 5u, 12u, 40u}) {
        add("star " + std::to_string(n), core::ShapeType::Star{n, 0.4f}, 300, 300, 0);
        add("polygon " + std::to_string(n), core::ShapeType::Polygon{n}, 300, 200, 0);
        add("rounded star " + std::to_string(n), core::ShapeType::Star{n, 0.6f}, 300, 300, 50);
    }
    for (const auto& [name, shape] : shapes) {
        const FlatPath flat = flatten(build_shape_path(shape));
        for (FillRule rule : kRules) {
            expect_same_coverage(flat, rule, name);
        }
    }
}

// A simple polygon: a star-shaped outline around the origin with random
// radii.
std::vector<Point2> random_simple(std::mt19937& rng, int n, float cx, float cy, float r,
                                  bool clockwise, float min_ratio = 0.3f) {
    std::uniform_real_distribution<float> radius(min_ratio * r, r);
    std::vector<Point2> pts;
    for (int i = 0; i < n; ++i) {
        const double a = kTwoPi * i / n * (clockwise ? -1.0 : 1.0);
        const float rr = radius(rng);
        pts.push_back({cx + rr * float(std::cos(a)), cy + rr * float(std::sin(a))});
    }
    return pts;
}

TEST(FillSweep, RandomSimplePolygonsAndHolesMatchTheReference) {
    std::mt19937 rng(29);
    for (int round = 0; round < 40; ++round) {
        const int n = 3 + round * 5;
        const FlatPath single = polygons({random_simple(rng, n, 0, 0, 100, round % 2 == 0)});
        // Holes of both orientations inside a ring, and a separate island.
        const FlatPath holes = polygons({random_simple(rng, n, 0, 0, 400, false, 0.7f),
                                         random_simple(rng, n, 0, 0, 90, round % 3 == 0),
                                         random_simple(rng, 7, 200, 0, 40, true),
                                         random_simple(rng, 9, 1000, 50, 200, false)});
        for (FillRule rule : kRules) {
            expect_same_coverage(single, rule, "simple " + std::to_string(round));
            expect_same_coverage(holes, rule, "holes " + std::to_string(round));
        }
    }
}

// Grid-aligned outlines share vertices and run along each other: touching
// corners, T-junctions, overlapping collinear edges, nested contours of the
// same direction (whose inner edges bound nothing under non-zero).
TEST(FillSweep, TouchingAndCollinearContoursMatchTheReference) {
    auto rect = [](float x0, float y0, float x1, float y1, bool ccw) {
        std::vector<Point2> r{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        if (!ccw) {
            std::reverse(r.begin(), r.end());
        }
        return r;
    };
    const struct {
        std::string name;
        std::vector<std::vector<Point2>> contours;
    } cases[] = {
        {"corner touch", {rect(0, 0, 10, 10, true), rect(10, 10, 20, 20, true)}},
        {"corner touch opposite", {rect(0, 0, 10, 10, true), rect(10, 10, 20, 20, false)}},
        {"shared side", {rect(0, 0, 10, 10, true), rect(10, 0, 20, 10, true)}},
        {"partly shared side", {rect(0, 0, 10, 10, true), rect(10, 5, 20, 15, true)}},
        {"T-junction", {rect(0, 0, 20, 10, true), rect(5, 10, 15, 20, false)}},
        {"same rect twice", {rect(0, 0, 10, 10, true), rect(0, 0, 10, 10, true)}},
        {"same rect opposite", {rect(0, 0, 10, 10, true), rect(0, 0, 10, 10, false)}},
        {"nested same direction", {rect(0, 0, 30, 30, true), rect(10, 10, 20, 20, true)}},
        {"nested opposite", {rect(0, 0, 30, 30, true), rect(10, 10, 20, 20, false)}},
        {"hole touching outer", {rect(0, 0, 30, 30, true), rect(0, 10, 20, 20, false)}},
        {"hole corner on outer", {rect(0, 0, 30, 30, true), {{15, 0}, {20, 10}, {10, 10}}}},
        {"collinear points", {{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}}}},
        {"repeated points", {{{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}}}},
        {"spike", {{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {10, 10}, {0, 10}}}},
        {"inner spike", {{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 3}, {5, 10}, {0, 10}}}},
        {"zero-area contour", {rect(0, 0, 10, 10, true), {{2, 2}, {8, 8}, {5, 5}}}},
        {"horizontal zigzag", {{{0, 0}, {4, 0}, {4, 2}, {6, 2}, {6, 0}, {10, 0}, {10, 6}, {0, 6}}}},
        {"comb", {{{0, 0}, {1, 0}, {1, 5}, {2, 5}, {2, 0}, {3, 0}, {3, 5}, {4, 5}, {4, 0}, {5, 0},
                   {5, 6}, {0, 6}}}},
        {"bowtie at a vertex", {{{0, 0}, {10, 10}, {20, 0}, {20, 20}, {10, 10}, {0, 20}}}},
    };
    for (const auto& c : cases) {
        for (FillRule rule : kRules) {
            expect_same_coverage(polygons(c.contours), rule, c.name);
        }
    }
}

// The sweep finds every crossing itself (checked against a test of every
// pair of edges) and hands the path on; what the fill tessellator returns
// still covers what the rule defines.
TEST(FillSweep, RandomSelfIntersectingPolygonsMatchTheReference) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    int crossing = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<Point2> pts(std::size_t(4 + round % 30));
        for (Point2& p : pts) {
            p = {coord(rng), coord(rng)};
        }
        // Every other round, a simple outline around the random polygon: a
        // crossing inside a hole, deep in the sweep line.
        std::vector<std::vector<Point2>> contours{pts};
        if (round % 2 == 1) {
            contours.push_back({{-200, -200}, {200, -200}, {200, 200}, {-200, 200}});
        }
        const FlatPath flat = polygons(contours);
        const bool crosses = crosses_itself(flat);
        crossing += crosses ? 1 : 0;
        for (FillRule rule : kRules) {
            const std::string name = "random " + std::to_string(round);
            SweepTriangulator sweep;
            FillMesh mesh;
            const SweepOutcome outcome = sweep.triangulate(flat, rule, mesh);
            EXPECT_EQ(outcome == SweepOutcome::Crossing, crosses) << name;
            expect_same_coverage(flat, rule, name, !crosses);
        }
    }
    EXPECT_GT(crossing, 40);
}

TEST(FillSweep, GlyphOutlinesMatchTheReference) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream in(font, std::ios::binary);
    if (!in) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto face = core::text::FontFace::open(bytes, 0);
    ASSERT_TRUE(face.has_value());
    int glyphs = 0;
    for (char32_t c = 0x21; c < 0x250; ++c) {
        const auto g = core::text::build_plain_char_geometry(*face, c, 0.1f);
        if (g.outline.empty()) {
            continue;
        }
        TessPath path;
        append_segments(path, g.outline);
        const FlatPath flat = flatten(path);
        for (FillRule rule : kRules) {
            expect_same_coverage(flat, rule, "U+" + std::to_string(std::uint32_t(c)),
                                 !crosses_itself(flat));
        }
        ++glyphs;
    }
    EXPECT_GT(glyphs, 300);
}

// Inputs that must neither crash nor hang: degenerate outlines are filled
// (with nothing where they enclose nothing), and only what the caps name is
// refused.
TEST(FillSweep, DegenerateAndHostileInput) {
    auto line_out_and_back = [](int n, float dx, float dy) {
        TessPath p;
        p.move_to({0, 0});
        for (int i = 1; i < n; ++i) {
            p.line_to({float(i) * dx, float(i) * dy});
        }
        for (int i = n; i-- > 0;) {
            p.line_to({float(i) * dx, float(i) * dy});
        }
        p.close();
        return p;
    };
    // A square whose every corner repeats many times, with a spike out of
    // each corner and one into the square.
    TessPath repeated;
    repeated.move_to({0, 0});
    for (Point2 c : {Point2{10, 0}, Point2{10, 10}, Point2{0, 10}, Point2{0, 0}}) {
        for (int i = 0; i < 100000; ++i) {
            repeated.line_to(c);
        }
        repeated.line_to({c.x * 3 - 10, c.y * 3 - 10});
        repeated.line_to(c);
        repeated.line_to({c.x * 0.5f + 2.5f, c.y * 0.5f + 2.5f});
        repeated.line_to(c);
    }
    repeated.close();
    // A comb with very many teeth keeps thousands of edges on the sweep line
    // for thousands of vertices.
    TessPath comb;
    comb.move_to({0, 0});
    for (int t = 0; t < 20000; ++t) {
        comb.line_to({float(2 * t) + 1, 0});
        comb.line_to({float(2 * t) + 1, 100});
        comb.line_to({float(2 * t) + 2, 100});
        comb.line_to({float(2 * t) + 2, 0});
    }
    comb.line_to({40001, 0});
    comb.line_to({40001, 101});
    comb.line_to({0, 101});
    comb.close();

    const struct {
        std::string name;
        TessPath path;
        bool empty;           // encloses nothing
        bool may_be_refused;  // past a cap of work
    } cases[] = {
        {"million collinear points, diagonal", line_out_and_back(500000, 0.001f, 0.0005f), true,
         false},
        {"million collinear points, vertical", line_out_and_back(500000, 0.0f, 0.25f), true, false},
        {"million collinear points, horizontal", line_out_and_back(500000, 0.25f, 0.0f), true,
         false},
        {"repeated corners and spikes", repeated, false, false},
        {"comb", comb, false, true},
    };
    FillTessellator tess;
    FillMesh mesh;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (FillRule rule : kRules) {
            const auto r = tess.tessellate(c.path, {0.1f, rule}, mesh);
            if (!r) {
                EXPECT_TRUE(c.may_be_refused);
                EXPECT_EQ(r.error().kind, GeometryErrorKind::TooComplex);
                EXPECT_TRUE(mesh.indices.empty());
                continue;
            }
            EXPECT_EQ(mesh.indices.empty(), c.empty);
            expect_sound_triangles(mesh);
        }
    }
    // All points the same; two points; non-finite.
    {
        const FlatPath same = polygons({{{3, 3}, {3, 3}, {3, 3}, {3, 3}}});
        SweepTriangulator sweep;
        EXPECT_EQ(sweep.triangulate(same, FillRule::NonZero, mesh), SweepOutcome::Done);
        EXPECT_TRUE(mesh.indices.empty());
        EXPECT_EQ(sweep.triangulate(polygons({{{0, 0}, {1, 1}}}), FillRule::NonZero, mesh),
                  SweepOutcome::Done);
        EXPECT_TRUE(mesh.indices.empty());
        FlatPath bad = polygons({{{0, 0}, {1, 0}, {1, 1}}});
        bad.points[1].x = std::numeric_limits<float>::quiet_NaN();
        const auto r = tess.tessellate_flat(bad, FillRule::NonZero, mesh);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, GeometryErrorKind::NonFiniteCoordinate);
    }
}

// A closed ring of 1000 alternating lines and gently bumped cubics: a
// detailed outline that never crosses itself.
TEST(FillSweep, DetailedRingMatchesTheReference) {
    TessPath p;
    auto at = [](float a, float r) { return Point2{r * std::cos(a), r * std::sin(a)}; };
    const float step = 6.2831855f / 1000.0f;
    p.move_to(at(0.0f, 400.0f));
    for (int i = 1; i <= 1000; ++i) {
        // The last point is the first one again, exactly.
        const float a = step * static_cast<float>(i % 1000);
        const float r = i % 2 == 0 ? 400.0f : 390.0f;
        if (i % 2 == 0) {
            p.line_to(at(a, r));
        } else {
            p.cubic_to(at(a - step * 0.66f, r + 4.0f), at(a - step * 0.33f, r - 4.0f), at(a, r));
        }
    }
    p.close();
    const FlatPath flat = flatten(p);
    EXPECT_FALSE(crosses_itself(flat));
    expect_same_coverage(flat, FillRule::EvenOdd, "ring");
}

}  // namespace
}  // namespace quorble::render::geometry
