#include <gtest/gtest.h>

#include <cmath>

#include "ui/path_editor/point_ops.h"

namespace quorble::ui::path_editor {
namespace {

using core::PathSegment;
using core::PathSegmentKind;

Path ops_path(std::vector<PathSegment> s) { return Path{std::move(s)}; }
PathSegment M(float x, float y) { return PathSegment::move_to({x, y}); }
PathSegment L(float x, float y) { return PathSegment::line_to({x, y}); }
PathSegment C(Vec2 a, Vec2 b, Vec2 p) { return PathSegment::cubic_to(a, b, p); }
PathSegment Q(Vec2 c, Vec2 p) { return PathSegment::quad_to(c, p); }
PathSegment Z() { return PathSegment::close(); }

void expect_near(Vec2 a, Vec2 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

TEST(PathPointOps, SplittingClampsTAndRefusesQuadraticsAndMoves) {
  Path line = ops_path({M(0, 0), L(100, 0)});
  ASSERT_TRUE(add_vertex_at(line, 1, 0.0f));
  ASSERT_EQ(line.segments.size(), 3u);
  expect_near(line.segments[1].points[0], {5, 0});
  expect_near(line.segments[2].points[0], {100, 0});

  Path other = ops_path({M(0, 0), Q({50, 50}, {100, 0})});
  const Path before = other;
  EXPECT_FALSE(add_vertex_at(other, 1, 0.5f));
  EXPECT_FALSE(add_vertex_at(other, 0, 0.5f));
  EXPECT_FALSE(add_vertex_at(other, 7, 0.5f));
  EXPECT_EQ(other, before);
}

TEST(PathPointOps, SplittingACubicKeepsItsShape) {
  const Vec2 p0{0, 0}, p1{0, 100}, p2{100, 100}, p3{100, 0};
  Path p = ops_path({M(0, 0), C(p1, p2, p3)});
  ASSERT_TRUE(add_vertex_at(p, 1, 0.3f));
  ASSERT_EQ(p.segments.size(), 3u);
  const auto& a = p.segments[1].points;
  const auto& b = p.segments[2].points;
  expect_near(a[2], cubic_point(p0, p1, p2, p3, 0.3f));
  // Points of both halves lie on the original curve.
  expect_near(cubic_point(p0, a[0], a[1], a[2], 0.5f), cubic_point(p0, p1, p2, p3, 0.15f));
  expect_near(cubic_point(a[2], b[0], b[1], b[2], 0.5f), cubic_point(p0, p1, p2, p3, 0.65f));
}

TEST(PathPointOps, DeletingAnchors) {
  struct Case {
    const char* name;
    Path path;
    std::size_t index;
    Path expected;
  };
  const std::vector<Case> cases = {
      {"the only anchor empties the path", ops_path({M(1, 1)}), 0, ops_path({})},
      {"the start of a MoveTo followed by Close", ops_path({M(1, 1), Z()}), 0, ops_path({})},
      {"a closed triangle loses one anchor and reopens", ops_path({M(0, 0), L(10, 0), L(0, 10), Z()}), 1,
       ops_path({M(0, 0), L(0, 10)})},
      {"the start of an open path: the next anchor becomes the start", ops_path({M(0, 0), L(10, 0), L(20, 0)}), 0,
       ops_path({M(10, 0), L(20, 0)})},
      {"the following cubic's outgoing handle collapses onto the previous anchor",
       ops_path({M(0, 0), L(10, 0), C({15, 5}, {25, 5}, {30, 0})}), 1,
       ops_path({M(0, 0), C({0, 0}, {25, 5}, {30, 0})})},
  };
  for (const Case& c : cases) {
    Path p = c.path;
    EXPECT_TRUE(delete_anchor(p, c.index)) << c.name;
    EXPECT_EQ(p, c.expected) << c.name;
  }
  Path p = ops_path({M(0, 0), Z()});
  EXPECT_FALSE(delete_anchor(p, 1));
  EXPECT_FALSE(delete_anchor(p, 5));
}

TEST(PathPointOps, ClosingAfterACubicJoinsSmoothlyAndAfterALineStartsOnTheLastAnchor) {
  Path curve = ops_path({M(0, 0), C({10, 10}, {40, 10}, {50, 0})});
  close_open_path(curve, 0);
  ASSERT_EQ(curve.segments.size(), 4u);
  EXPECT_EQ(curve.segments[3].kind, PathSegmentKind::Close);
  // Mirror of the incoming handle (40, 10) through (50, 0).
  expect_near(curve.segments[2].points[0], {60, -10});
  // Mirror of the start's outgoing handle (10, 10) through (0, 0).
  expect_near(curve.segments[2].points[1], {-10, -10});
  expect_near(curve.segments[2].points[2], {0, 0});

  Path line = ops_path({M(0, 0), L(50, 0), L(50, 50)});
  close_open_path(line, 0);
  expect_near(line.segments[3].points[0], {50, 50});
  expect_near(line.segments[3].points[1], {0, 0});
  // Closing a closed path does nothing.
  const Path closed = line;
  close_open_path(line, 0);
  EXPECT_EQ(line, closed);
}

TEST(PathPointOps, MovingTheStartOfAClosedSubpathMovesItsClosingCurve) {
  Path p = ops_path({M(0, 0), C({5, 5}, {45, 5}, {50, 0}), C({55, -5}, {5, -5}, {0, 0}), Z()});
  translate_anchor(p, 0, {10, 20});
  expect_near(p.segments[0].points[0], {10, 20});
  expect_near(p.segments[1].points[0], {15, 25});   // outgoing handle
  expect_near(p.segments[1].points[1], {45, 5});    // untouched
  expect_near(p.segments[2].points[1], {15, 15});   // closing curve's incoming handle
  expect_near(p.segments[2].points[2], {10, 20});   // and its end
}

TEST(PathPointOps, TogglingAnchorHandles) {
  // One zero-length and one real handle: a corner.
  Path p = ops_path({M(0, 0), C({0, 0}, {50, 0}, {50, 0}), C({60, 10}, {100, 0}, {100, 0})});
  ASSERT_TRUE(toggle_anchor_handles(p, 1));
  expect_near(p.segments[1].points[1], {50, 0});
  expect_near(p.segments[2].points[0], {50, 0});

  // A corner between (0, 0) and (90, 30): handles along that line, one
  // third of each neighbour's distance long.
  Path q = ops_path({M(0, 0), L(30, 30), L(90, 30)});
  ASSERT_TRUE(toggle_anchor_handles(q, 1));
  ASSERT_EQ(q.segments[1].kind, PathSegmentKind::CubicTo);
  ASSERT_EQ(q.segments[2].kind, PathSegmentKind::CubicTo);
  const float inv = 1.0f / std::sqrt(90.0f * 90.0f + 30.0f * 30.0f);
  const Vec2 u{90.0f * inv, 30.0f * inv};
  const float in_len = std::sqrt(30.0f * 30.0f * 2.0f) / 3.0f;
  expect_near(q.segments[1].points[0], {0, 0});
  expect_near(q.segments[1].points[1], Vec2{30, 30} - u * in_len);
  expect_near(q.segments[2].points[0], Vec2{30, 30} + u * 20.0f);
  expect_near(q.segments[2].points[1], {90, 30});

  Path lone = ops_path({M(5, 5)});
  EXPECT_FALSE(toggle_anchor_handles(lone, 0));
}

TEST(PathPointOps, NearestPointPrefersTheEarlierCandidateAndHandlesOnlyAroundTheSelection) {
  // The anchor at (0, 0) and the quadratic's control point at (20, 0):
  // the pointer at (10, 0) is as far from both, and the anchor wins.
  const Path p = ops_path({M(0, 0), Q({20, 0}, {100, 100})});
  const auto hit = find_nearest_point(p, {10, 0}, std::nullopt);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->segment, 0u);
  EXPECT_EQ(hit->kind, 0);

  const Path c = ops_path({M(0, 0), C({0, 40}, {60, 40}, {100, 0})});
  EXPECT_FALSE(find_nearest_point(c, {0, 40}, std::nullopt));
  const auto handle = find_nearest_point(c, {0, 40}, std::array<std::size_t, 2>{0, 0});
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->segment, 1u);
  EXPECT_EQ(handle->kind, 1);
  // The closing segment's anchor repeats the start and is not offered.
  const Path closed = ops_path({M(0, 0), L(100, 0), L(0, 0), Z()});
  const auto start = find_nearest_point(closed, {1, 0}, std::nullopt);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->segment, 0u);
}

TEST(PathPointOps, NearestCurvePointOnLinesAndCubics) {
  const Path p = ops_path({M(0, 0), L(100, 0), C({100, 50}, {200, 50}, {200, 0})});
  const auto on_line = find_nearest_curve_point(p, {25, 10});
  ASSERT_TRUE(on_line);
  EXPECT_EQ(on_line->segment, 1u);
  EXPECT_NEAR(on_line->t, 0.25f, 1e-5f);
  const auto on_curve = find_nearest_curve_point(p, {150, 40});
  ASSERT_TRUE(on_curve);
  EXPECT_EQ(on_curve->segment, 2u);
  EXPECT_NEAR(on_curve->t, 0.5f, 1e-3f);
  EXPECT_FALSE(find_nearest_curve_point(p, {50, 80}));
  EXPECT_EQ(get_last_point_before(p, 0), std::nullopt);
  EXPECT_EQ(get_last_point_before(p, 2), (std::optional<Vec2>(Vec2{100, 0})));
}

}  // namespace
}  // namespace quorble::ui::path_editor
