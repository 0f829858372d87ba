#include "core/types/path.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quorble::core {
namespace {

using K = PathSegmentKind;

PathSegment PathM(float x, float y) { return PathSegment::move_to({x, y}); }
PathSegment PathL(float x, float y) { return PathSegment::line_to({x, y}); }
PathSegment PathZ() { return PathSegment::close(); }

Path path_of(std::vector<PathSegment> segs) { return Path{std::move(segs)}; }

std::uint64_t path_content_hash(const auto& v) {
  Hasher h;
  hash_content(v, h);
  return h.finish();
}
std::uint64_t field_hash(const auto& v) {
  Hasher h;
  hash_into(v, h);
  return h.finish();
}

TEST(PathConstruction, RectangleIgnoresSignOfSize) {
  const Path expected = path_of({PathM(-50, -25), PathL(50, -25), PathL(50, 25), PathL(-50, 25), PathZ()});
  EXPECT_EQ(Path::rectangle(100, 50), expected);
  EXPECT_EQ(Path::rectangle(-100, 50), expected);
  EXPECT_EQ(Path::rectangle(100, -50), expected);
}

TEST(PathConstruction, EllipseUsesCircleConstantAndClosesOnStart) {
  const Path p = Path::ellipse(200, 100);
  ASSERT_EQ(p.segments.size(), 6u);
  const float k = std::bit_cast<float>(0x3F0D6289u);
  EXPECT_EQ(p.segments[0], PathM(100, 0));
  EXPECT_EQ(p.segments[1], PathSegment::cubic_to({100, k * 50}, {k * 100, 50}, {0, 50}));
  EXPECT_EQ(p.segments[4].kind, K::CubicTo);
  EXPECT_EQ(*p.segments[4].end_point(), (Vec2{100, 0}));
  EXPECT_EQ(p.segments[5].kind, K::Close);
  EXPECT_EQ(p.anchor_count(), 4u);
}

TEST(PathConstruction, RoundedRectangleClampsRadius) {
  // Radius 1000 clamps to the half height 25: ten segments, the vertical
  // straight segments have zero length.
  const Path p = Path::rounded_rectangle(100, 50, 1000);
  ASSERT_EQ(p.segments.size(), 10u);
  EXPECT_EQ(p.segments[0], PathM(-25, -25));
  EXPECT_EQ(p.segments[1], PathL(25, -25));
  EXPECT_EQ(p.segments[3], PathL(50, 0));
  EXPECT_EQ(*p.segments[2].end_point(), (Vec2{50, 0}));
  EXPECT_EQ(*p.segments[8].end_point(), (Vec2{-25, -25}));
  EXPECT_EQ(p.segments[9].kind, K::Close);
  EXPECT_EQ(p.anchor_count(), 8u);
}

TEST(PathConstruction, RoundedRectangleDegeneratesToRectangle) {
  for (float r : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 1e-7f}) {
    SCOPED_TRACE(r);
    const Path p = Path::rounded_rectangle(100, 50, r);
    EXPECT_EQ(p, Path::rectangle(100, 50));
    EXPECT_EQ(p.anchor_count(), 4u);
  }
}

TEST(PathConstruction, PolygonHasAtLeastThreePointsAndFillsItsBox) {
  for (std::uint32_t n : {0u, 1u, 2u, 3u}) {
    const Path p = Path::radial_polygon(n, false, 100, 100, 0.0f);
    ASSERT_EQ(p.segments.size(), 4u) << n;
    EXPECT_EQ(p.anchor_count(), 3u);
  }
  const Path tri = Path::radial_polygon(3, false, 100, 100, 0.0f);
  EXPECT_NEAR(tri.segments[0].points[0].x, 0.0f, 1e-4f);
  EXPECT_NEAR(tri.segments[0].points[0].y, 50.0f, 1e-4f);
  EXPECT_NEAR(tri.segments[1].points[0].x, 50.0f, 1e-4f);
  EXPECT_NEAR(tri.segments[1].points[0].y, -50.0f, 1e-4f);
  EXPECT_NEAR(tri.segments[2].points[0].x, -50.0f, 1e-4f);
  EXPECT_NEAR(tri.segments[2].points[0].y, -50.0f, 1e-4f);
  EXPECT_EQ(tri.segments[3].kind, K::Close);
}

TEST(PathConstruction, PolygonOfZeroExtentCollapses) {
  const Path thin = Path::radial_polygon(6, false, 0, 80, 0.0f);
  ASSERT_EQ(thin.segments.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(thin.segments[i].points[0].x, 0.0f);
  const Path dot = Path::radial_polygon(6, false, 0, 0, 0.0f);
  ASSERT_EQ(dot.segments.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(dot.segments[i].points[0], (Vec2{0, 0}));
}

TEST(PathConstruction, StarClampsInnerRatio) {
  struct Case {
    float ratio;
    float inner_y;  // y of vertex 0 for a 100 x 100 star
  };
  for (const Case& c : {Case{0.5f, -25.0f}, Case{2.0f, -50.0f}, Case{-1.0f, 0.0f},
                        Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
    SCOPED_TRACE(c.ratio);
    const Path star = Path::radial_polygon(5, true, 100, 100, c.ratio);
    ASSERT_EQ(star.segments.size(), 11u);
    EXPECT_NEAR(star.segments[0].points[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(star.segments[0].points[0].y, c.inner_y, 1e-4f);
    // Outer (odd) vertices lie on the ellipse of radius 50.
    const Vec2 outer = star.segments[1].points[0];
    EXPECT_NEAR(std::hypot(outer.x, outer.y), 50.0f, 1e-3f);
    EXPECT_TRUE(is_finite(star));
  }
  EXPECT_EQ(Path::radial_polygon(5, true, 100, 100, 0.5f).anchor_count(), 10u);
}

TEST(PathConstruction, HugePointCountIsCapped) {
  // A stored or scripted maximal u32 must neither overflow 2n nor allocate
  // billions of segments.
  const Path star = Path::radial_polygon(4294967295u, true, 100, 100, 0.5f);
  EXPECT_EQ(star.segments.size(), 2u * kMaxRadialPoints + 1u);
  const Path poly = Path::radial_polygon(2147483648u, false, 100, 100, 0.0f);
  EXPECT_EQ(poly.segments.size(), kMaxRadialPoints + 1u);
  EXPECT_EQ(poly.anchor_count(), kMaxRadialPoints);
}

TEST(PathAnchors, CountsClosingPointOnce) {
  struct Case {
    Path path;
    std::size_t anchors;
  };
  const Case cases[] = {
      {path_of({}), 0},
      {path_of({PathM(0, 0), PathL(10, 0), PathL(0, 0)}), 3},
      {path_of({PathM(0, 0), PathL(10, 0), PathL(0, 0), PathZ()}), 2},
      {path_of({PathZ(), PathZ()}), 0},
      {path_of({PathM(0, 0), PathZ()}), 1},
      {path_of({PathL(0, 0), PathL(5, 5), PathL(0, 0), PathZ()}), 3},  // no MoveTo
  };
  for (const Case& c : cases) EXPECT_EQ(c.path.anchor_count(), c.anchors);
}

TEST(PathEquality, FloatsCompareByIeee) {
  EXPECT_EQ(PathM(-0.0f, 1), PathM(0.0f, 1));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(PathM(nan, 0), PathM(nan, 0));
  // Storage behind the used points does not take part.
  PathSegment a = PathM(1, 2);
  PathSegment b = PathM(1, 2);
  b.points[2] = {9, 9};
  EXPECT_EQ(a, b);
  EXPECT_NE(PathM(1, 2), PathL(1, 2));
}

TEST(PathStackOps, FromPathAndSourcePath) {
  PathStack s = PathStack::from_path(Path::rectangle(10, 10));
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].name, "Path 1");
  EXPECT_EQ(s.items[0].operation, PathOperation::Add);
  EXPECT_TRUE(s.items[0].enabled);

  s.items.push_back({"B", path_of({PathM(1, 1), PathL(2, 2)}), PathOperation::Subtract, false});
  s.items.push_back({"C", path_of({PathM(3, 3)}), PathOperation::Intersect, true});
  EXPECT_EQ(s.source_path(), path_of({PathM(-5, -5), PathL(5, -5), PathL(5, 5), PathL(-5, 5), PathZ(), PathM(3, 3)}));

  PathStack only_empty;
  only_empty.items.push_back({"E", Path{}, PathOperation::Add, true});
  only_empty.items.push_back({"D", Path::rectangle(1, 1), PathOperation::Add, false});
  EXPECT_TRUE(only_empty.source_path().segments.empty());
  EXPECT_TRUE(PathStack{}.source_path().segments.empty());
}

TEST(PathStackOps, PushEmptyItemTakesSmallestFreeNumber) {
  PathStack s;
  s.items.push_back({"Path 1", {}, PathOperation::Add, true});
  s.items.push_back({"Path 3", {}, PathOperation::Add, true});
  EXPECT_EQ(s.push_empty_item(), 2u);
  EXPECT_EQ(s.items[2].name, "Path 2");
  EXPECT_EQ(s.push_empty_item(), 3u);
  EXPECT_EQ(s.items[3].name, "Path 4");
  EXPECT_TRUE(s.items[3].path.segments.empty());
}

TEST(PathStackOps, EnsureItemNamesFillsBlankNames) {
  PathStack s;
  // U+3000 IDEOGRAPHIC SPACE is White_Space too.
  for (const char* n : {"", "  ", "Path 1", "\xE3\x80\x80"})
    s.items.push_back({n, {}, PathOperation::Add, true});
  EXPECT_TRUE(s.ensure_item_names());
  EXPECT_EQ(s.items[0].name, "Path 2");
  EXPECT_EQ(s.items[1].name, "Path 3");
  EXPECT_EQ(s.items[2].name, "Path 1");
  EXPECT_EQ(s.items[3].name, "Path 4");
  const PathStack before = s;
  EXPECT_FALSE(s.ensure_item_names());
  EXPECT_EQ(s, before);
}

TEST(PathStackOps, NormalizeConnectedPathsSplitsAtMoveTo) {
  PathStack s;
  s.items.push_back({"Outline", path_of({PathM(0, 0), PathL(1, 0), PathM(5, 5), PathL(6, 5), PathZ()}),
                     PathOperation::Subtract, false});
  s.items.push_back({"Empty", Path{}, PathOperation::Add, true});
  EXPECT_TRUE(s.normalize_connected_paths());
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(s.items[0].name, "Outline");
  EXPECT_EQ(s.items[0].path, path_of({PathM(0, 0), PathL(1, 0)}));
  EXPECT_EQ(s.items[1].name, "Path 1");
  EXPECT_EQ(s.items[1].path, path_of({PathM(5, 5), PathL(6, 5), PathZ()}));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(s.items[i].operation, PathOperation::Subtract);
    EXPECT_FALSE(s.items[i].enabled);
  }
  EXPECT_EQ(s.items[2].name, "Empty");
  EXPECT_TRUE(s.items[2].path.segments.empty());

  const PathStack canonical = s;
  EXPECT_FALSE(s.normalize_connected_paths());
  EXPECT_EQ(s, canonical);
}

TEST(PathStackOps, LeadingSegmentBeforeMoveToStaysInFirstPiece) {
  PathStack s;
  s.items.push_back({"A", path_of({PathL(1, 1), PathM(2, 2), PathL(3, 3)}), PathOperation::Add, true});
  EXPECT_TRUE(s.normalize_connected_paths());
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(s.items[0].path, path_of({PathL(1, 1)}));
  EXPECT_EQ(s.items[1].path, path_of({PathM(2, 2), PathL(3, 3)}));
}

TEST(PathValue, LerpSwitchesAtMidpoint) {
  const Path a = Path::rectangle(1, 1);
  const Path b = Path::ellipse(1, 1);
  EXPECT_EQ(Animatable<Path>::lerp(a, b, 0.4999f), a);
  EXPECT_EQ(Animatable<Path>::lerp(a, b, 0.5f), b);
  EXPECT_EQ(Animatable<Path>::lerp(a, b, std::numeric_limits<float>::quiet_NaN()), b);
  const PathStack sa = PathStack::from_path(a);
  const PathStack sb = PathStack::from_path(b);
  EXPECT_EQ(Animatable<PathStack>::lerp(sa, sb, 0.2f), sa);
  EXPECT_EQ(Animatable<PathStack>::lerp(sa, sb, 0.7f), sb);
  EXPECT_FALSE(Animatable<Path>::from_f32_scalar(1.0f));
  EXPECT_EQ(Animatable<Path>::get_channel(a, 'x'), 0.0f);
}

TEST(PathValue, IsFiniteRefusesNonFiniteCoordinates) {
  EXPECT_TRUE(is_finite(Path::ellipse(10, 10)));
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(is_finite(path_of({PathM(0, 0), PathSegment::quad_to({inf, 0}, {1, 1})})));
  PathStack s = PathStack::from_path(path_of({PathL(0, std::nanf(""))}));
  EXPECT_FALSE(Animatable<PathStack>::is_finite(s));
}

TEST(PathHash, ByteLayout) {
  const Path p = path_of({PathM(1, 2), PathSegment::quad_to({3, 4}, {5, 6}), PathZ()});
  Hasher content;
  content.write_u64(3);
  content.write_u8(0);
  for (float f : {1.f, 2.f}) content.write_f32(f);
  content.write_u8(2);
  for (float f : {3.f, 4.f, 5.f, 6.f}) content.write_f32(f);
  content.write_u8(4);
  EXPECT_EQ(path_content_hash(p), content.finish());

  Hasher field;
  field.write_u64(3);
  field.write_u64(0);
  for (float f : {1.f, 2.f}) field.write_f32(f);
  field.write_u64(2);
  for (float f : {3.f, 4.f, 5.f, 6.f}) field.write_f32(f);
  field.write_u64(4);
  EXPECT_EQ(field_hash(p), field.finish());

  PathStack s;
  s.items.push_back({"ignored", p, PathOperation::Intersect, false});
  Hasher stack;
  stack.write_u64(1);
  stack.write_u8(0);
  stack.write_u64(2);
  hash_content(p, stack);
  EXPECT_EQ(path_content_hash(s), stack.finish());
}

TEST(PathHash, NamesDoNotCountButFlagsAndZeroSignDo) {
  const PathStack base = PathStack::from_path(path_of({PathM(0.0f, 1)}));
  PathStack renamed = base;
  renamed.items[0].name = "Other";
  PathStack disabled = base;
  disabled.items[0].enabled = false;
  PathStack subtract = base;
  subtract.items[0].operation = PathOperation::Subtract;
  PathStack neg_zero = PathStack::from_path(path_of({PathM(-0.0f, 1)}));

  EXPECT_EQ(path_content_hash(renamed), path_content_hash(base));
  EXPECT_EQ(field_hash(renamed), field_hash(base));
  for (const PathStack* changed : {&disabled, &subtract, &neg_zero}) {
    EXPECT_NE(path_content_hash(*changed), path_content_hash(base));
    EXPECT_NE(field_hash(*changed), field_hash(base));
  }
  EXPECT_EQ(neg_zero, base);
}

}  // namespace
}  // namespace quorble::core
