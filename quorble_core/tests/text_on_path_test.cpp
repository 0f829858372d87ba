#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/text/text_on_path.h"

namespace quorble::core::text {
namespace {

CharLayout glyph(float x, float y, float advance = 10.0f, std::size_t line = 0) {
  CharLayout c;
  c.position = {x, y};
  c.advance = advance;
  c.line_index = line;
  c.outline = {PathSegment::move_to({0, 0}), PathSegment::line_to({advance, 0}),
               PathSegment::line_to({advance, 8}), PathSegment::close()};
  c.bounds = LayoutRect{0, 0, advance, 8};
  return c;
}

TextPathProps straight_path(float length = 100.0f) {
  TextPathProps p;
  p.path.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({length, 0})};
  return p;
}

void text_on_path_expect_near(Vec2 actual, Vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

std::vector<CharLayout> one_line(int n) {
  std::vector<CharLayout> chars;
  for (int i = 0; i < n; ++i) chars.push_back(glyph(10.0f * static_cast<float>(i), 0.0f));
  return chars;
}

TEST(TextOnPath, StraightPathKeepsTheLineAndFirstMarginShiftsIt) {
  for (float margin : {0.0f, 10.0f, -5.0f}) {
    auto chars = one_line(3);
    TextPathProps p = straight_path();
    p.first_margin = margin;
    place_characters_on_path(chars, p, TextAlign::Left, {});
    for (int i = 0; i < 3; ++i) {
      text_on_path_expect_near(chars[static_cast<std::size_t>(i)].position, {10.0f * static_cast<float>(i) + margin, 0.0f},
                  "char");
      EXPECT_EQ(chars[static_cast<std::size_t>(i)].rotation, (Vec2{1, 0}));
    }
  }
}

TEST(TextOnPath, LowerLinesHangBelowThePathAndReverseRunsBackwards) {
  std::vector<CharLayout> chars = {glyph(0, 0), glyph(10, 0), glyph(0, -20, 10, 1)};
  auto forward = chars;
  place_characters_on_path(forward, straight_path(), TextAlign::Left, {});
  text_on_path_expect_near(forward[2].position, {0, -20}, "second line, forward");

  TextPathProps p = straight_path();
  p.reverse = true;
  place_characters_on_path(chars, p, TextAlign::Left, {});
  text_on_path_expect_near(chars[0].position, {100, 0}, "first char, reversed");
  text_on_path_expect_near(chars[1].position, {90, 0}, "second char, reversed");
  text_on_path_expect_near(chars[2].position, {100, 20}, "second line lies above the path");
}

TEST(TextOnPath, AlignmentIsAboutTheRangeStart) {
  struct Case {
    TextAlign align;
    float first_x;
  };
  for (const Case& c : {Case{TextAlign::Left, 0.0f}, Case{TextAlign::Center, -20.0f},
                        Case{TextAlign::Right, -40.0f}}) {
    auto chars = one_line(4);  // 40 wide
    TextPathProps p = straight_path();
    p.first_margin = 30.0f;
    place_characters_on_path(chars, p, c.align, {});
    // Before the start the text continues along the path's first direction.
    text_on_path_expect_near(chars[0].position, {30.0f + c.first_x, 0.0f}, "first char");
    text_on_path_expect_near(chars[3].position, {60.0f + c.first_x, 0.0f}, "last char");
  }
}

TEST(TextOnPath, ContentOffsetMovesAlongThePath) {
  auto chars = one_line(2);
  for (auto& c : chars) c.position = c.position + Vec2{5.0f, 0.0f};  // layout already holds the offset
  place_characters_on_path(chars, straight_path(), TextAlign::Left, {5.0f, 0.0f});
  text_on_path_expect_near(chars[0].position, {5, 0}, "offset char");
  text_on_path_expect_near(chars[1].position, {15, 0}, "offset char");
}

TEST(TextOnPath, ForcedAlignmentSpreadsEachLineOverTheRange) {
  auto five = one_line(5);
  five[1].advance = 3.0f;  // widths do not matter
  TextPathProps p = straight_path();
  p.force_alignment = true;
  place_characters_on_path(five, p, TextAlign::Center, {});
  for (int i = 0; i < 5; ++i) {
    text_on_path_expect_near(five[static_cast<std::size_t>(i)].position, {25.0f * static_cast<float>(i), 0.0f}, "forced");
  }
  auto single = std::vector<CharLayout>{glyph(40, 0)};
  place_characters_on_path(single, p, TextAlign::Right, {});
  text_on_path_expect_near(single[0].position, {0, 0}, "forced single");

  // Margins that leave no range switch forced alignment off.
  auto chars = one_line(2);
  p.first_margin = 80.0f;
  p.last_margin = 30.0f;
  place_characters_on_path(chars, p, TextAlign::Left, {});
  text_on_path_expect_near(chars[0].position, {80, 0}, "unforced");
  text_on_path_expect_near(chars[1].position, {90, 0}, "unforced");
}

TEST(TextOnPath, ClosedPathWrapsLongLines) {
  TextPathProps square;
  square.path.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({100, 0}),
                          PathSegment::line_to({100, 100}), PathSegment::line_to({0, 100}),
                          PathSegment::close()};
  ASSERT_TRUE(is_text_path_closed(square.path));
  std::vector<CharLayout> chars = {glyph(0, 0), glyph(150, 0), glyph(410, 0)};
  place_characters_on_path(chars, square, TextAlign::Left, {});
  text_on_path_expect_near(chars[0].position, {0, 0}, "start");
  text_on_path_expect_near(chars[1].position, {100, 50}, "second side");
  text_on_path_expect_near(chars[2].position, {10, 0}, "wrapped past the perimeter");
}

TEST(TextOnPath, PerpendicularTurnsGlyphsWithThePath) {
  TextPathProps p;
  p.path.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({0, 100})};
  p.perpendicular = true;
  std::vector<CharLayout> chars = {glyph(10, 0), glyph(10, -20, 10, 1)};
  place_characters_on_path(chars, p, TextAlign::Left, {});
  text_on_path_expect_near(chars[0].position, {0, 0}, "on path");
  text_on_path_expect_near(chars[0].rotation, {0, 1}, "rotation");
  // (10, 0) of the outline points up the path now; the box turns with it.
  text_on_path_expect_near(chars[0].outline[1].points[0], {0, 10}, "outline");
  ASSERT_TRUE(chars[0].bounds);
  EXPECT_NEAR(chars[0].bounds->min_x, -8.0f, 1e-4f);
  EXPECT_NEAR(chars[0].bounds->max_x, 0.0f, 1e-4f);
  EXPECT_NEAR(chars[0].bounds->max_y, 10.0f, 1e-4f);
  // The line below lies on the right-hand side of the direction of travel.
  text_on_path_expect_near(chars[1].position, {20, 0}, "second line");

  p.perpendicular = false;
  auto upright = std::vector<CharLayout>{glyph(10, 0)};
  const auto outline_before = upright[0].outline;
  place_characters_on_path(upright, p, TextAlign::Left, {});
  EXPECT_EQ(upright[0].rotation, (Vec2{1, 0}));
  EXPECT_EQ(upright[0].outline, outline_before);
}

TEST(TextOnPath, PathsWithoutLengthLeaveTheLayout) {
  const std::vector<std::vector<PathSegment>> paths = {
      {},
      {PathSegment::move_to({5, 5})},
      {PathSegment::line_to({100, 0})},  // no current point
      {PathSegment::move_to({5, 5}), PathSegment::line_to({5, 5})},
      {PathSegment::move_to({5, 5}), PathSegment::close()},
  };
  for (const auto& segs : paths) {
    auto chars = one_line(3);
    chars[1].position.y = -20.0f;
    const auto before = chars;
    TextPathProps p;
    p.path.segments = segs;
    p.perpendicular = true;
    place_characters_on_path(chars, p, TextAlign::Center, {});
    EXPECT_EQ(chars, before) << segs.size() << " segments";
  }
}

TEST(TextOnPath, LayoutPropsChooseWhetherThePathApplies) {
  TextProps props;
  props.text_path = straight_path();
  props.text_path->first_margin = 10.0f;
  props.align = TextAlign::Right;
  props.content_offset = {0.0f, 0.0f};

  auto horizontal = one_line(2);
  apply_text_path(horizontal, props);
  text_on_path_expect_near(horizontal[0].position, {-10, 0}, "right-aligned about the margin");

  props.layout_mode = TextLayoutMode::Vertical;
  auto vertical = one_line(2);
  const auto before = vertical;
  apply_text_path(vertical, props);
  EXPECT_EQ(vertical, before);

  props.layout_mode = TextLayoutMode::Horizontal;
  props.text_path.reset();
  apply_text_path(vertical, props);
  EXPECT_EQ(vertical, before);
}

TEST(TextPathSampling, SubpathChoiceCornersAndCurveSamples) {
  Path line;
  line.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({100, 0})};
  auto s = sample_text_path(line);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0], (TextPathSample{{0, 0}, {1, 0}}));
  EXPECT_EQ(s[1], (TextPathSample{{100, 0}, {1, 0}}));

  line.segments.push_back(PathSegment::quad_to({150, 0}, {150, 50}));
  s = sample_text_path(line);
  ASSERT_EQ(s.size(), 67u);
  EXPECT_EQ(s[2], (TextPathSample{{100, 0}, {1, 0}}));  // corner sample with the curve's start tangent
  text_on_path_expect_near(s.back().position, {150, 50}, "curve end");
  text_on_path_expect_near(s.back().tangent, {0, 1}, "curve end tangent");

  Path cubic;
  cubic.segments = {PathSegment::move_to({0, 0}), PathSegment::cubic_to({0, 0}, {100, 0}, {100, 0})};
  s = sample_text_path(cubic);
  ASSERT_EQ(s.size(), 65u);
  EXPECT_EQ(s[0].tangent, (Vec2{1, 0}));  // zero start handle falls back to the chord

  Path first_empty;
  first_empty.segments = {PathSegment::move_to({0, 0}), PathSegment::move_to({0, 10}),
                          PathSegment::line_to({50, 10}), PathSegment::move_to({0, 20}),
                          PathSegment::line_to({50, 20})};
  s = sample_text_path(first_empty);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].position, (Vec2{0, 10}));
  EXPECT_EQ(s[1].position, (Vec2{50, 10}));
  EXPECT_FALSE(is_text_path_closed(first_empty));

  Path closed_triangle;
  closed_triangle.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({30, 0}),
                              PathSegment::line_to({0, 40}), PathSegment::close()};
  s = sample_text_path(closed_triangle);
  ASSERT_EQ(s.size(), 6u);  // start, end of the first side, two corners of two samples each
  EXPECT_EQ(s.back().position, (Vec2{0, 0}));
  text_on_path_expect_near(s.back().tangent, {0, -1}, "closing side");
}

TEST(TextPathSampling, ClosedDetection) {
  struct Case {
    std::vector<PathSegment> segs;
    bool closed;
  };
  const Case cases[] = {
      {{PathSegment::move_to({0, 0}), PathSegment::line_to({1, 0}), PathSegment::close()}, true},
      {{PathSegment::move_to({0, 0}), PathSegment::line_to({1, 0})}, false},
      {{PathSegment::move_to({0, 0}), PathSegment::close()}, false},
      {{PathSegment::line_to({1, 0}), PathSegment::close()}, false},
      {{PathSegment::move_to({0, 0}), PathSegment::line_to({1, 0}), PathSegment::move_to({5, 5}),
        PathSegment::line_to({6, 5}), PathSegment::close()},
       false},
  };
  for (const Case& c : cases) {
    Path p;
    p.segments = c.segs;
    EXPECT_EQ(is_text_path_closed(p), c.closed) << c.segs.size();
  }
}

}  // namespace
}  // namespace quorble::core::text
