// Coverage raster of the direct mask: placement by the layer's bounds, the
// non-zero fill, the stack's combining rules and the box feather.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "render/effects/direct_mask_coverage.h"

namespace quorble::render {
namespace {

using core::Path;
using core::PathItem;
using core::PathOperation;
using core::PathSegment;
using core::PathStack;
using core::Vec2;

Path rect_path(float x0, float y0, float x1, float y1, bool clockwise = true) {
  Path p;
  p.segments.push_back(PathSegment::move_to({x0, y0}));
  if (clockwise) {
    p.segments.push_back(PathSegment::line_to({x1, y0}));
    p.segments.push_back(PathSegment::line_to({x1, y1}));
    p.segments.push_back(PathSegment::line_to({x0, y1}));
  } else {
    p.segments.push_back(PathSegment::line_to({x0, y1}));
    p.segments.push_back(PathSegment::line_to({x1, y1}));
    p.segments.push_back(PathSegment::line_to({x1, y0}));
  }
  p.segments.push_back(PathSegment::close());
  return p;
}

PathItem item(Path path, PathOperation op = PathOperation::Add, bool enabled = true) {
  PathItem i;
  i.name = "item";
  i.path = std::move(path);
  i.operation = op;
  i.enabled = enabled;
  return i;
}

// Layer units 0 ... 100 on both axes onto a 100 x 100 raster: one unit per
// pixel, y flipped.
constexpr MaskBounds kBounds{0.0f, 0.0f, 100.0f, 100.0f};

std::vector<std::uint8_t> raster(const PathStack& stack, float soft_edge = 0.0f,
                                 MaskBounds bounds = kBounds, std::uint32_t w = 100,
                                 std::uint32_t h = 100) {
  return rasterize_mask_coverage(stack, bounds, w, h, soft_edge);
}

int at(const std::vector<std::uint8_t>& c, int x, int y, int w = 100) { return c[y * w + x]; }

TEST(DirectMaskCoverage, LeftHalfRectangleCoversLeftColumnsOnly) {
  PathStack stack{{item(rect_path(0, 0, 50, 100))}};
  const auto c = raster(stack);
  ASSERT_EQ(c.size(), 100u * 100u);
  for (int y : {0, 37, 99}) {
    EXPECT_EQ(at(c, 0, y), 255);
    EXPECT_EQ(at(c, 49, y), 255);
    EXPECT_EQ(at(c, 50, y), 0);
    EXPECT_EQ(at(c, 99, y), 0);
  }
}

TEST(DirectMaskCoverage, MaximumYLandsOnRowZero) {
  // The upper half of the layer (y 50 ... 100) is the first half of the rows.
  PathStack stack{{item(rect_path(0, 50, 100, 100))}};
  const auto c = raster(stack);
  EXPECT_EQ(at(c, 10, 0), 255);
  EXPECT_EQ(at(c, 10, 49), 255);
  EXPECT_EQ(at(c, 10, 50), 0);
  EXPECT_EQ(at(c, 10, 99), 0);
}

TEST(DirectMaskCoverage, EdgeThroughAPixelCoversItsShare) {
  PathStack stack{{item(rect_path(0, 0, 50.5f, 100))}};
  const auto c = raster(stack);
  EXPECT_NEAR(at(c, 50, 20), 128, 1);
  EXPECT_EQ(at(c, 49, 20), 255);
  EXPECT_EQ(at(c, 51, 20), 0);
}

TEST(DirectMaskCoverage, NonZeroWindingRule) {
  // Two subpaths in one item: same direction overlapping stays covered,
  // opposite direction inside cuts a hole.
  Path same = rect_path(10, 10, 60, 60);
  for (const auto& s : rect_path(40, 40, 90, 90).segments) same.segments.push_back(s);
  Path hole = rect_path(10, 10, 90, 90);
  for (const auto& s : rect_path(40, 40, 60, 60, false).segments) hole.segments.push_back(s);
  const auto a = raster(PathStack{{item(same)}});
  const auto b = raster(PathStack{{item(hole)}});
  EXPECT_EQ(at(a, 50, 50), 255);
  EXPECT_EQ(at(b, 50, 50), 0);
  EXPECT_EQ(at(b, 20, 50), 255);
}

TEST(DirectMaskCoverage, ManyCoincidentSubpathsStayCovered) {
  // Three hundred copies of one rectangle: the winding piles up in the same
  // cells and still reads as fully covered inside and empty outside.
  Path stacked;
  for (int i = 0; i < 300; ++i)
    for (const auto& s : rect_path(10.25f, 10, 60.5f, 90).segments) stacked.segments.push_back(s);
  const auto c = raster(PathStack{{item(stacked)}});
  EXPECT_EQ(at(c, 30, 50), 255);
  EXPECT_EQ(at(c, 80, 50), 0);
  EXPECT_EQ(at(c, 5, 50), 0);
}

TEST(DirectMaskCoverage, OpenSubpathIsFilledAsClosed) {
  Path open;
  open.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({50, 0}),
                   PathSegment::line_to({50, 100}), PathSegment::line_to({0, 100})};
  const auto c = raster(PathStack{{item(open)}});
  EXPECT_EQ(at(c, 25, 50), 255);
  EXPECT_EQ(at(c, 75, 50), 0);
}

TEST(DirectMaskCoverage, CurvesAreFilled) {
  // A circle of radius 30 about (50, 50) from four cubic arcs.
  const float k = 0.5522847f * 30.0f;
  Path circle;
  circle.segments = {
      PathSegment::move_to({80, 50}),
      PathSegment::cubic_to({80, 50 + k}, {50 + k, 80}, {50, 80}),
      PathSegment::cubic_to({50 - k, 80}, {20, 50 + k}, {20, 50}),
      PathSegment::quad_to({20, 20}, {50, 20}),
      PathSegment::cubic_to({50 + k, 20}, {80, 50 - k}, {80, 50}),
      PathSegment::close()};
  const auto c = raster(PathStack{{item(circle)}});
  EXPECT_EQ(at(c, 50, 50), 255);
  EXPECT_EQ(at(c, 50, 25), 255);  // y 75, inside the cubic arc
  EXPECT_EQ(at(c, 90, 50), 0);
  EXPECT_EQ(at(c, 5, 5), 0);
}

// Items A over x 0 ... 60 and B over x 40 ... 100, both full height.
struct ComboCase {
  PathOperation first;
  PathOperation second;
  int only_a;   // x 20
  int overlap;  // x 50
  int only_b;   // x 80
};

TEST(DirectMaskCoverage, ItemsCombineInStackOrder) {
  const ComboCase cases[] = {
      {PathOperation::Add, PathOperation::Add, 255, 255, 255},
      {PathOperation::Add, PathOperation::Intersect, 0, 255, 0},
      {PathOperation::Add, PathOperation::Subtract, 255, 0, 0},
      // The first item sets the mask whatever its operation.
      {PathOperation::Subtract, PathOperation::Add, 255, 255, 255},
      {PathOperation::Intersect, PathOperation::Subtract, 255, 0, 0},
  };
  for (const auto& tc : cases) {
    PathStack stack{{item(rect_path(0, 0, 60, 100), tc.first), item(rect_path(40, 0, 100, 100), tc.second)}};
    const auto c = raster(stack);
    SCOPED_TRACE(int(tc.second));
    EXPECT_EQ(at(c, 20, 50), tc.only_a);
    EXPECT_EQ(at(c, 50, 50), tc.overlap);
    EXPECT_EQ(at(c, 80, 50), tc.only_b);
  }
}

TEST(DirectMaskCoverage, PartialCoverageCombinesWithIntegerRules) {
  // Half-covered column 50 of each item: 128 each.
  PathStack add{{item(rect_path(0, 0, 50.5f, 100)), item(rect_path(50.5f, 0, 100, 100), PathOperation::Add)}};
  const int a = at(raster(PathStack{{item(rect_path(0, 0, 50.5f, 100))}}), 50, 10);
  const int b = at(raster(PathStack{{item(rect_path(50.5f, 0, 100, 100))}}), 50, 10);
  EXPECT_EQ(at(raster(add), 50, 10), 255 - ((255 - a) * (255 - b)) / 255);
  PathStack sub{{item(rect_path(0, 0, 50.5f, 100)), item(rect_path(50.5f, 0, 100, 100), PathOperation::Subtract)}};
  EXPECT_EQ(at(raster(sub), 50, 10), a * (255 - b) / 255);
  PathStack inter{{item(rect_path(0, 0, 50.5f, 100)), item(rect_path(50.5f, 0, 100, 100), PathOperation::Intersect)}};
  EXPECT_EQ(at(raster(inter), 50, 10), a * b / 255);
}

TEST(DirectMaskCoverage, ItemsThatDrawNothing) {
  Path lone_move;
  lone_move.segments = {PathSegment::move_to({10, 10})};
  // A lone move listed second with Intersect clears the mask.
  const auto cleared = raster(PathStack{{item(rect_path(0, 0, 100, 100)), item(lone_move, PathOperation::Intersect)}});
  EXPECT_EQ(cleared, std::vector<std::uint8_t>(100 * 100, 0));
  // ... and changes nothing under Add.
  const auto kept = raster(PathStack{{item(rect_path(0, 0, 50, 100)), item(lone_move, PathOperation::Add)}});
  EXPECT_EQ(kept, raster(PathStack{{item(rect_path(0, 0, 50, 100))}}));
  // A point that is not finite: the item yields no coverage.
  Path nan_path = rect_path(0, 0, 50, 100);
  nan_path.segments[2].points[0].x = std::nanf("");
  EXPECT_EQ(raster(PathStack{{item(nan_path)}}), std::vector<std::uint8_t>(100 * 100, 0));
  // Disabled items and items without segments do not take part at all.
  EXPECT_TRUE(raster(PathStack{}).empty());
  EXPECT_TRUE(raster(PathStack{{item(rect_path(0, 0, 50, 100), PathOperation::Add, false), item(Path{})}}).empty());
  EXPECT_FALSE(mask_has_drawing_items(PathStack{{item(Path{})}}));
}

TEST(DirectMaskCoverage, FarPointsAreClippedNotOverflowed) {
  // Edges 1e13 pixels away: the left half stays exactly covered.
  const auto c = raster(PathStack{{item(rect_path(-1e13f, -1e13f, 50, 1e13f))}});
  EXPECT_EQ(at(c, 0, 0), 255);
  EXPECT_EQ(at(c, 49, 99), 255);
  EXPECT_EQ(at(c, 50, 50), 0);
  // A curve whose control points lie that far out still fills its inside.
  Path curve;
  curve.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({100, 0}),
                    PathSegment::cubic_to({1e13f, 1e13f}, {-1e13f, 1e13f}, {0, 0}),
                    PathSegment::close()};
  const auto d = raster(PathStack{{item(curve)}});
  EXPECT_EQ(d.size(), 100u * 100u);
  EXPECT_EQ(at(d, 50, 99), 255);
}

TEST(DirectMaskCoverage, ZeroWidthBoundsWithSoftEdge) {
  // sx becomes 2^-23: every x other than min x lands far outside the raster
  // and the feather radius is billions of pixels; the raster stays finite
  // and the feather costs one pass.
  const MaskBounds flat{0.0f, 0.0f, 0.0f, 100.0f};
  const FeatherRadii r = mask_feather_radii(flat, 100, 100, 1.0f);
  EXPECT_EQ(r.x, 838860800u);  // 100 x 2^23
  EXPECT_EQ(r.y, 1u);
  // The lower half of the layer: every column from x = 0 on, rows 50 to 99.
  const auto c = raster(PathStack{{item(rect_path(0, 0, 1, 50))}}, 1.0f, flat);
  ASSERT_EQ(c.size(), 100u * 100u);
  // The endless window along a row of equal values keeps them; the one-row
  // window down the columns softens the edge.
  for (int x : {0, 50, 99}) {
    EXPECT_EQ(at(c, x, 10), 0);
    EXPECT_EQ(at(c, x, 49), 85);
    EXPECT_EQ(at(c, x, 50), 170);
    EXPECT_EQ(at(c, x, 90), 255);
  }
}

TEST(DirectMaskCoverage, FeatherRadiiFollowTheBoundsScale) {
  // 10 layer units on 100-unit bounds rendered 200 pixels wide: 20 pixels.
  EXPECT_EQ(mask_feather_radii({0, 0, 100, 100}, 200, 50, 10.0f).x, 20u);
  EXPECT_EQ(mask_feather_radii({0, 0, 100, 100}, 200, 50, 10.0f).y, 5u);
  // Rounds to zero: the edge stays hard.
  EXPECT_EQ(mask_feather_radii({0, 0, 100, 100}, 200, 50, 0.2f).x, 0u);
  EXPECT_EQ(mask_feather_radii({0, 0, 100, 100}, 200, 50, 0.2f).y, 0u);
  EXPECT_EQ(mask_feather_radii({0, 0, 100, 100}, 200, 50, -3.0f).x, 0u);
  EXPECT_EQ(mask_feather_radii({0, 0, 100, 100}, 200, 50, std::nanf("")).x, 0u);
  const auto hard = raster(PathStack{{item(rect_path(0, 0, 50, 100))}}, 0.2f);
  EXPECT_EQ(hard, raster(PathStack{{item(rect_path(0, 0, 50, 100))}}));
}

// The feather as a plain two-pass box filter of floats, for comparison.
std::vector<std::uint8_t> reference_feather(const std::vector<std::uint8_t>& in, int w, int h, int rx,
                                            int ry) {
  std::vector<float> a(in.begin(), in.end()), b(a.size());
  auto clampi = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int k = -rx; k <= rx; ++k) s += a[y * w + clampi(x + k, 0, w - 1)];
      b[y * w + x] = float(s / (2 * rx + 1));
    }
  std::vector<std::uint8_t> out(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int k = -ry; k <= ry; ++k) s += b[clampi(y + k, 0, h - 1) * w + x];
      out[y * w + x] = std::uint8_t(std::fmin(255.0, std::round(s / (2 * ry + 1))));
    }
  return out;
}

TEST(DirectMaskCoverage, FeatherMatchesAPlainBoxFilter) {
  std::mt19937 rng(15);
  const int w = 37, h = 23;
  const FeatherRadii radii[] = {{1, 0}, {0, 2}, {3, 4}, {20, 1}, {60, 70}};
  for (const FeatherRadii r : radii) {
    std::vector<std::uint8_t> in(w * h, 0);
    // A sparse patch away from the border and a few border pixels.
    for (int i = 0; i < 60; ++i) in[(5 + rng() % 10) * w + 8 + rng() % 15] = std::uint8_t(rng() % 256);
    in[0] = 255;
    in[w * h - 1] = 200;
    auto ours = in;
    feather_mask_coverage(ours, w, h, r);
    const auto ref = reference_feather(in, w, h, int(r.x), int(r.y));
    for (std::size_t i = 0; i < in.size(); ++i) {
      ASSERT_NEAR(int(ours[i]), int(ref[i]), 1) << "radii " << r.x << "," << r.y << " at " << i;
    }
  }
}

TEST(DirectMaskCoverage, FeathersInTurnLeaveNothingOfTheOneBefore) {
  // Masks of one size covering different rows, feathered one after another
  // on one thread: each matches the box filter of its own coverage alone.
  const int w = 41, h = 29;
  const struct {
    int first_row, last_row;
  } bands[] = {{0, 4}, {22, 28}, {12, 13}, {0, 28}, {5, 6}};
  std::mt19937 rng(3);
  for (const auto& band : bands) {
    std::vector<std::uint8_t> in(w * h, 0);
    for (int y = band.first_row; y <= band.last_row; ++y)
      for (int x = 3; x < w - 3; ++x) in[y * w + x] = std::uint8_t(rng() % 256);
    auto ours = in;
    feather_mask_coverage(ours, w, h, {2, 3});
    const auto ref = reference_feather(in, w, h, 2, 3);
    for (std::size_t i = 0; i < in.size(); ++i)
      ASSERT_NEAR(int(ours[i]), int(ref[i]), 1) << "rows " << band.first_row << "-" << band.last_row << " at " << i;
  }
}

TEST(DirectMaskCoverage, FeatherRepeatsTheBorder) {
  // A fully covered raster stays fully covered: nothing darkens from outside.
  std::vector<std::uint8_t> full(40 * 30, 255);
  feather_mask_coverage(full, 40, 30, {12, 50});
  EXPECT_EQ(full, std::vector<std::uint8_t>(40 * 30, 255));
  // A hard step softens around the edge and stays monotone.
  const auto soft = raster(PathStack{{item(rect_path(0, 0, 50, 100))}}, 5.0f);
  EXPECT_EQ(at(soft, 10, 50), 255);
  EXPECT_EQ(at(soft, 90, 50), 0);
  EXPECT_NEAR(at(soft, 50, 50), 255 * 5 / 11, 1);
  for (int x = 1; x < 100; ++x) EXPECT_LE(at(soft, x, 50), at(soft, x - 1, 50));
}

}  // namespace
}  // namespace quorble::render
