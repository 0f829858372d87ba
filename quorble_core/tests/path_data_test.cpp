#include "core/components/content/path_data.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorble::core {
namespace {

PathSegment PathDataM(float x, float y) { return PathSegment::move_to({x, y}); }
PathSegment PathDataL(float x, float y) { return PathSegment::line_to({x, y}); }
PathSegment Z() { return PathSegment::close(); }

struct Case {
  const char* text;
  std::vector<PathSegment> expected;
};

class ParsePathData : public testing::TestWithParam<Case> {};

TEST_P(ParsePathData, GivesThePathReadSoFar) {
  const Case& c = GetParam();
  EXPECT_EQ(parse_path_data(c.text).segments, c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ParsePathData,
    testing::Values(
        // Empty and blank texts, and the empty JSON list.
        Case{"", {}}, Case{" \t\n ", {}}, Case{"[]", {}},
        // JSON segment lists: arrays and objects, letters compared without case.
        Case{R"([["M", [0, 0]], ["L", {"x": 10, "y": 0}], ["z"]])", {PathDataM(0, 0), PathDataL(10, 0), Z()}},
        Case{R"([{"type": "moveto", "p": [1, 2]},
                 {"type": "C", "cp1": [0, 0], "cp2": [1, 1], "p": [2, 2]}])",
             {PathDataM(1, 2), PathSegment::cubic_to({0, 0}, {1, 1}, {2, 2})}},
        Case{R"([["Q", [1, 2], [3, 4], "extra"]])", {PathSegment::quad_to({1, 2}, {3, 4})}},
        // One bad element sends the whole text to the SVG reader.
        Case{R"([["M", [0, 0]], ["X"]])", {PathDataM(0, 0)}},
        // An SVG element's d attribute, in either kind of quotes.
        Case{R"(<path fill="red" d="M 0 0 L 10 10"/>)", {PathDataM(0, 0), PathDataL(10, 10)}},
        Case{"<path d='M 0 0 L 10 10'/>", {PathDataM(0, 0), PathDataL(10, 10)}},
        // Bare path data.
        Case{"M 0 0 10 10 20 20", {PathDataM(0, 0), PathDataL(10, 10), PathDataL(20, 20)}},
        Case{"m 10 10 20 0", {PathDataM(10, 10), PathDataL(30, 10)}},
        Case{"M 0 0 h 10 v 10 h -10 z", {PathDataM(0, 0), PathDataL(10, 0), PathDataL(10, 10), PathDataL(0, 10), Z()}},
        Case{"10 20 30 40", {PathDataM(10, 20), PathDataL(30, 40)}},
        Case{"M-1-2", {PathDataM(-1, -2)}},
        Case{"M0,0L1e1,5", {PathDataM(0, 0), PathDataL(10, 5)}},
        Case{"M L 10 20", {}},
        Case{"M 0 0 L 10", {PathDataM(0, 0)}},
        Case{"M 0 0 Q 1 1 2", {PathDataM(0, 0)}},
        Case{"M 0 0 A 5 5 0 0 1 10 10 L 20 20", {PathDataM(0, 0), PathDataL(20, 20)}},
        Case{"M 0 0 S 1 1 2 2 T 3 3 L 20 20", {PathDataM(0, 0), PathDataL(20, 20)}},
        Case{"M 0 0 L 1.5.5 2", {PathDataM(0, 0)}},
        Case{"M 0 0 Z 5 L 1 1", {PathDataM(0, 0), Z(), PathDataL(1, 1)}},
        // A relative move after a close starts from the closed subpath's start.
        Case{"M 5 5 l 10 0 z m 1 1", {PathDataM(5, 5), PathDataL(15, 5), Z(), PathDataM(6, 6)}},
        Case{"hello", {}}));

TEST(ParsePathData, NumbersBeyondTheF32RangeAreInfiniteOrZero) {
  const Path p = parse_path_data("M 1e39 -1e400 L 1e-50 -0.5");
  ASSERT_EQ(p.segments.size(), 2u);
  EXPECT_EQ(p.segments[0].points[0].x, std::numeric_limits<float>::infinity());
  EXPECT_EQ(p.segments[0].points[0].y, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(p.segments[1].points[0].x, 0.0f);
  EXPECT_EQ(p.segments[1].points[0].y, -0.5f);
}

TEST(ParsePathData, DeeplyNestedJsonIsReadAsPathDataWithoutCrashing) {
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  EXPECT_TRUE(parse_path_data(deep).segments.empty());
}

TEST(ParseVec2Json, AcceptsObjectsAndArraysOfNumbersOnly) {
  using J = nlohmann::json;
  EXPECT_EQ(parse_vec2_json(J::parse(R"({"x": 1, "y": 2.5})")), (Vec2{1.0f, 2.5f}));
  EXPECT_EQ(parse_vec2_json(J::parse("[3, 4, 5]")), (Vec2{3.0f, 4.0f}));
  EXPECT_EQ(parse_vec2_json(J::parse("[3]")), std::nullopt);
  EXPECT_EQ(parse_vec2_json(J::parse(R"([3, "4"])")), std::nullopt);
  EXPECT_EQ(parse_vec2_json(J::parse(R"({"x": 1})")), std::nullopt);
  EXPECT_EQ(parse_vec2_json(J::parse("[true, 1]")), std::nullopt);
}

}  // namespace
}  // namespace quorble::core
