#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "core/types/shape.h"
#include "render/geometry/core_path.h"
#include "render/geometry/flatten.h"
#include "render/geometry/geometry_generator.h"
#include "render/geometry/shape_path.h"

namespace quorble::render::geometry {
namespace {

constexpr double kPi = std::numbers::pi;

int count_verbs(const TessPath& p, PathVerb verb) {
    return static_cast<int>(std::count(p.verbs().begin(), p.verbs().end(), verb));
}

double fill_area(const TessellationResult& r) {
    double sum = 0.0;
    for (std::size_t i = 0; i + 2 < r.fill_indices.size(); i += 3) {
        const auto& a = r.fill_vertices[r.fill_indices[i]].position;
        const auto& b = r.fill_vertices[r.fill_indices[i + 1]].position;
        const auto& c = r.fill_vertices[r.fill_indices[i + 2]].position;
        sum += 0.5 * std::fabs((double(b[0]) - a[0]) * (double(c[1]) - a[1]) -
                               (double(b[1]) - a[1]) * (double(c[0]) - a[0]));
    }
    return sum;
}

double path_length(const TessPath& p) {
    FlatPath flat;
    EXPECT_TRUE(flatten_path(p, 0.01f, flat));
    double len = 0.0;
    for (const FlatSubpath& sp : flat.subpaths) {
        for (auto i = sp.begin; i + 1 < sp.end; ++i) {
            len += std::hypot(flat.points[i + 1].x - flat.points[i].x,
                              flat.points[i + 1].y - flat.points[i].y);
        }
        if (sp.closed) {
            len += std::hypot(flat.points[sp.begin].x - flat.points[sp.end - 1].x,
                              flat.points[sp.begin].y - flat.points[sp.end - 1].y);
        }
    }
    return len;
}

using core::Shape;
using core::ShapeType;

// A 100 × 100 rectangle, untrimmed, no stroke.
Shape base_shape() {
    Shape s;
    s.shape_type = ShapeType::Rect{};
    s.width = 100.0f;
    s.height = 100.0f;
    s.trim_end = 1.0f;
    return s;
}

Shape custom(std::vector<core::PathSegment> segments) {
    Shape s = base_shape();
    s.shape_type = ShapeType::Custom{core::Path{std::move(segments)}};
    return s;
}

// ---------------------------------------------------------------- outlines

TEST(ShapePath, RectangleCornersAndRounding) {
    Shape s = base_shape();
    s.height = 60.0f;
    TessPath sharp = build_shape_path(s);
    const std::vector<Point2> corners{{-50, -30}, {50, -30}, {50, 30}, {-50, 30}};
    EXPECT_EQ(sharp.points(), corners);
    EXPECT_EQ(count_verbs(sharp, PathVerb::Close), 1);

    // Roundness past the shorter half side becomes a stadium of radius 30.
    s.roundness = 1000.0f;
    TessPath round = build_shape_path(s);
    EXPECT_EQ(count_verbs(round, PathVerb::CubicTo), 4);
    GeometryGenerator gen;
    const double stadium = 100.0 * 60.0 - (4.0 - kPi) * 30.0 * 30.0;
    EXPECT_NEAR(fill_area(gen.tessellate(s)), stadium, stadium * 0.002);

    // A path offset grows both radii.
    s.roundness = 0.0f;
    s.path_offset = 5.0f;
    EXPECT_EQ(build_shape_path(s).points()[0], (Point2{-55, -35}));
}

TEST(ShapePath, CircleEllipseStarPolygon) {
    struct Case {
        const char* name;
        ShapeType::Kind outline;
        float width, height, roundness;
        int cubics, lines, quads;
    };
    const Case cases[] = {
        {"circle", ShapeType::Circle{}, 100.0f, 100.005f, 0.0f, 4, 0, 0},
        {"ellipse", ShapeType::Circle{}, 100.0f, 100.1f, 0.0f, 0, 63, 0},
        {"star 5", ShapeType::Star{5, 0.5f}, 100.0f, 100.0f, 0.0f, 0, 9, 0},
        {"star 0", ShapeType::Star{0, 0.5f}, 100.0f, 100.0f, 0.0f, 0, 0, 0},
        {"polygon 2 is a triangle", ShapeType::Polygon{2}, 100.0f, 100.0f, 0.0f, 0, 2, 0},
        {"polygon roundness 0.1 stays sharp", ShapeType::Polygon{4}, 100.0f, 100.0f, 0.1f, 0, 3, 0},
        {"polygon roundness 50", ShapeType::Polygon{4}, 100.0f, 100.0f, 50.0f, 0, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape s = base_shape();
        s.shape_type.kind = c.outline;
        s.width = c.width;
        s.height = c.height;
        s.roundness = c.roundness;
        const TessPath p = build_shape_path(s);
        EXPECT_EQ(count_verbs(p, PathVerb::CubicTo), c.cubics);
        EXPECT_EQ(count_verbs(p, PathVerb::LineTo), c.lines);
        EXPECT_EQ(count_verbs(p, PathVerb::QuadTo), c.quads);
    }

    // The star's first vertex sits on the inner radius straight up (−π/2).
    Shape star = base_shape();
    star.shape_type = ShapeType::Star{5, 0.4f};
    const Point2 first = build_shape_path(star).points()[0];
    EXPECT_NEAR(first.x, 0.0f, 1e-5f);
    EXPECT_NEAR(first.y, -20.0f, 1e-5f);
}

TEST(ShapePath, RoundedPolygonCorners) {
    // A 100 × 100 square at roundness 50 rounds each corner over a quarter
    // of its edge on each side.
    const std::vector<Point2> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    TessPath p;
    add_rounded_polygon(p, square, 50.0f);
    ASSERT_EQ(p.points().size(), 12u);  // entry, control, exit per corner (lines reuse entries)
    EXPECT_EQ(p.points()[0], (Point2{0, 25}));   // entry of corner 0, from its predecessor
    EXPECT_EQ(p.points()[1], (Point2{0, 0}));    // control: the corner itself
    EXPECT_EQ(p.points()[2], (Point2{25, 0}));   // exit towards the next corner

    // Fewer than 3 vertices add nothing; coincident neighbours stay finite.
    TessPath two;
    add_rounded_polygon(two, std::vector<Point2>{{0, 0}, {1, 1}}, 50.0f);
    EXPECT_TRUE(two.empty());
    TessPath collapsed;
    add_rounded_polygon(collapsed, std::vector<Point2>{{0, 0}, {0, 0}, {5, 0}, {5, 0}}, 50.0f);
    EXPECT_TRUE(validate_path(collapsed));
    Shape flat_polygon = base_shape();
    flat_polygon.shape_type = ShapeType::Polygon{4};
    flat_polygon.height = 0.0f;
    flat_polygon.roundness = 50.0f;
    EXPECT_TRUE(validate_path(build_shape_path(flat_polygon)));
}

TEST(ShapePath, CustomSegmentsWithOffset) {
    using core::PathSegment;
    Shape s = custom({PathSegment::move_to({0, 0}), PathSegment::line_to({100, 0}),
                              PathSegment::line_to({100, 100}), PathSegment::line_to({0, 100}),
                              PathSegment::close()});
    s.path_offset = 10.0f * std::sqrt(2.0f);
    const TessPath p = build_shape_path(s);
    ASSERT_EQ(p.points().size(), 4u);
    EXPECT_NEAR(p.points()[0].x, -10.0f, 1e-4f);
    EXPECT_NEAR(p.points()[0].y, -10.0f, 1e-4f);
    EXPECT_NEAR(p.points()[2].x, 110.0f, 1e-4f);

    // A line with no open sub-path begins one at its own point.
    const TessPath q = build_shape_path(custom({PathSegment::line_to({5, 5}), PathSegment::close(),
                                                PathSegment::close()}));
    EXPECT_EQ(q.verbs(), (std::vector<PathVerb>{PathVerb::MoveTo, PathVerb::LineTo, PathVerb::Close}));
}

// ---------------------------------------------------------------- trim and dash

TessPath geometry_generator_rect_path() {
    return build_shape_path(base_shape());  // 100 × 100, closed, perimeter 400
}

TEST(Trimming, KeepsTheRequestedFraction) {
    const TessPath rect = geometry_generator_rect_path();
    EXPECT_EQ(apply_trimming(rect, 0.0f, 1.0f), rect);
    EXPECT_TRUE(apply_trimming(rect, 0.5f, 0.5f).empty());
    EXPECT_TRUE(apply_trimming(rect, 0.8f, 0.2f).empty());
    // A NaN fraction acts as 0.
    EXPECT_EQ(apply_trimming(rect, std::numeric_limits<float>::quiet_NaN(), 0.5f),
              apply_trimming(rect, 0.0f, 0.5f));

    const TessPath mid = apply_trimming(rect, 0.25f, 0.75f);
    EXPECT_EQ(count_verbs(mid, PathVerb::Close), 0);
    EXPECT_EQ(count_verbs(mid, PathVerb::MoveTo), 1);
    EXPECT_NEAR(path_length(mid), 200.0, 1e-3);
    // The outline starts at (−50, −50) going along +x: a quarter is (50, −50).
    EXPECT_NEAR(mid.points().front().x, 50.0f, 1e-4f);
    EXPECT_NEAR(mid.points().front().y, -50.0f, 1e-4f);
    EXPECT_NEAR(mid.points().back().x, -50.0f, 1e-4f);
    EXPECT_NEAR(mid.points().back().y, 50.0f, 1e-4f);
}

TEST(Dashing, PatternAndPhase) {
    TessPath line;
    line.move_to({0, 0});
    line.line_to({100, 0});
    struct Case {
        const char* name;
        float dash, gap, offset;
        std::vector<std::pair<float, float>> dashes;  // x ranges
    };
    const Case cases[] = {
        {"no gap", 10, 0, 0, {{0, 100}}},
        {"even", 10, 10, 0, {{0, 10}, {20, 30}, {40, 50}, {60, 70}, {80, 90}}},
        {"offset +5", 10, 10, 5, {{0, 5}, {15, 25}, {35, 45}, {55, 65}, {75, 85}, {95, 100}}},
        {"offset -5", 10, 10, -5, {{5, 15}, {25, 35}, {45, 55}, {65, 75}, {85, 95}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TessPath d = apply_dash_pattern(line, c.dash, c.gap, c.offset);
        FlatPath flat;
        ASSERT_TRUE(flatten_path(d, 0.1f, flat));
        ASSERT_EQ(flat.subpaths.size(), c.dashes.size());
        for (std::size_t i = 0; i < c.dashes.size(); ++i) {
            EXPECT_NEAR(flat.points[flat.subpaths[i].begin].x, c.dashes[i].first, 1e-3f);
            EXPECT_NEAR(flat.points[flat.subpaths[i].end - 1].x, c.dashes[i].second, 1e-3f);
        }
    }
}

TEST(Dashing, UnusablePatternsLeaveThePathSolid) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TessPath rect = geometry_generator_rect_path();
    struct Case {
        float dash, gap, offset;
    };
    for (const Case& c : {Case{0, 10, 0}, Case{5, -5, 0}, Case{nan, 10, 0}, Case{10, nan, 0},
                          Case{10, 10, std::numeric_limits<float>::infinity()},
                          Case{1e-6f, 1e-6f, 0}}) {  // too fine: millions of dashes
        SCOPED_TRACE(::testing::Message() << c.dash << " " << c.gap << " " << c.offset);
        EXPECT_EQ(apply_dash_pattern(rect, c.dash, c.gap, c.offset), rect);
    }
}

// ---------------------------------------------------------------- tessellate

TEST(GeometryGenerator, StrokeThresholdFillAndGivenPath) {
    GeometryGenerator gen;
    Shape s = base_shape();
    s.stroke_width = 0.1f;
    TessellationResult r = gen.tessellate(s);
    EXPECT_NEAR(fill_area(r), 10000.0, 1e-2);
    EXPECT_TRUE(r.stroke_vertices.empty());
    s.stroke_width = 0.11f;
    EXPECT_FALSE(gen.tessellate(s).stroke_indices.empty());

    // An open path is filled as if closed; the given path wins over the shape.
    TessPath open;
    open.move_to({0, 0});
    open.line_to({100, 0});
    open.line_to({100, 100});
    r = gen.tessellate(s, &open);
    EXPECT_NEAR(fill_area(r), 5000.0, 1e-2);
    for (const Vertex& v : r.fill_vertices) {
        EXPECT_EQ(v.position[2], 0.0f);
        EXPECT_EQ(v.tex_coords[0], 0.0f);
        EXPECT_EQ(v.tex_coords[1], 0.0f);
    }
    EXPECT_EQ(gen.tessellate_count(), 3u);
}

TEST(GeometryGenerator, DegenerateShapesGiveEmptyHalves) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GeometryGenerator gen;
    Shape star = base_shape();
    star.shape_type = ShapeType::Star{0, 0.5f};
    star.stroke_width = 4.0f;
    EXPECT_EQ(gen.tessellate(star), TessellationResult{});

    Shape trimmed_away = base_shape();
    trimmed_away.stroke_width = 4.0f;
    trimmed_away.trim_start = trimmed_away.trim_end = 0.5f;
    EXPECT_EQ(gen.tessellate(trimmed_away), TessellationResult{});

    TessPath bad;
    bad.move_to({0, 0});
    bad.line_to({nan, 10});
    bad.line_to({10, 10});
    Shape s = base_shape();
    s.stroke_width = 4.0f;
    EXPECT_EQ(gen.tessellate(s, &bad), TessellationResult{});

    // Non-finite stroke width: no stroke, fill kept.
    s.stroke_width = std::numeric_limits<float>::infinity();
    const TessellationResult r = gen.tessellate(s);
    EXPECT_TRUE(r.stroke_vertices.empty());
    EXPECT_NEAR(fill_area(r), 10000.0, 1e-2);
}

TEST(GeometryGenerator, TaperNarrowsOpenStrokesOnly) {
    GeometryGenerator gen;
    using core::PathSegment;
    Shape line = custom({PathSegment::move_to({-50, 0}), PathSegment::line_to({50, 0})});
    line.stroke_width = 10.0f;
    line.stroke_taper_start = 0.5f;
    const TessellationResult r = gen.tessellate(line);
    ASSERT_FALSE(r.stroke_vertices.empty());
    for (const Vertex& v : r.stroke_vertices) {
        // Half width grows linearly from 0 at x = −50 to 5 at x = 0.
        const float expected = 5.0f * std::clamp((v.position[0] + 50.0f) / 50.0f, 0.0f, 1.0f);
        EXPECT_NEAR(std::fabs(v.position[1]), expected, 1e-4f) << v.position[0];
    }

    // A closed outline, trimmed or not, is never tapered.
    for (float trim_end : {1.0f, 0.5f}) {
        Shape rect = base_shape();
        rect.stroke_width = 10.0f;
        rect.trim_end = trim_end;
        const TessellationResult plain = gen.tessellate(rect);
        rect.stroke_taper_start = 0.5f;
        rect.stroke_taper_end = 0.5f;
        EXPECT_EQ(gen.tessellate(rect), plain) << trim_end;
    }
}

TEST(GeometryGenerator, TaperTable) {
    // Vertices half a width (1) off their centres at advancements 0..100.
    std::vector<TaperVertex> v;
    for (float a : {0.0f, 25.0f, 50.0f, 75.0f, 100.0f}) {
        v.push_back(TaperVertex{{a, 1.0f}, {a, 0.0f}, a});
    }
    struct Case {
        float start, end;
        bool closed;
        std::vector<float> widths;
    };
    const Case cases[] = {
        {0.0f, 0.0f, false, {1, 1, 1, 1, 1}},
        {0.5f, 0.0f, false, {0, 0.5f, 1, 1, 1}},
        {0.0f, 0.25f, false, {1, 1, 1, 1, 0}},
        {2.0f, 0.0f, false, {0, 0.25f, 0.5f, 0.75f, 1}},  // clamped to 1
        {0.5f, 0.5f, true, {1, 1, 1, 1, 1}},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, false, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.end << " " << c.closed);
        const std::vector<Vertex> out = apply_taper(v, c.start, c.end, c.closed);
        ASSERT_EQ(out.size(), v.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_FLOAT_EQ(out[i].position[1], c.widths[i]);
            EXPECT_FLOAT_EQ(out[i].position[0], v[i].centre[0]);
        }
    }
}

TEST(GeometryGenerator, DashedStrokeLeavesGaps) {
    GeometryGenerator gen;
    using core::PathSegment;
    Shape line = custom({PathSegment::move_to({0, 0}), PathSegment::line_to({100, 0})});
    line.stroke_width = 4.0f;
    line.stroke_dash_length = 10.0f;
    line.stroke_gap_length = 10.0f;
    const TessellationResult r = gen.tessellate(line);
    double area = 0.0;
    for (std::size_t i = 0; i + 2 < r.stroke_indices.size(); i += 3) {
        const auto& a = r.stroke_vertices[r.stroke_indices[i]].position;
        const auto& b = r.stroke_vertices[r.stroke_indices[i + 1]].position;
        const auto& c = r.stroke_vertices[r.stroke_indices[i + 2]].position;
        area += 0.5 * std::fabs((double(b[0]) - a[0]) * (double(c[1]) - a[1]) -
                                (double(b[1]) - a[1]) * (double(c[0]) - a[0]));
    }
    EXPECT_NEAR(area, 5 * 10 * 4, 1e-2);  // five dashes of 10 × 4
}

}  // namespace
}  // namespace quorble::render::geometry
