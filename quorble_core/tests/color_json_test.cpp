#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/types/color_json.h"

namespace quorble::core {
namespace {

const Color kRed{1, 0, 0, 1};

ColorValue read_text(const std::string& text) {
  auto v = read_json_text(text, [](const Json& j) { return read_color_value_json(j); });
  EXPECT_TRUE(v) << text << ": " << (v ? "" : v.error().text());
  return v ? *v : ColorValue{};
}

std::string compact(const ColorValue& v) {
  JsonWriter w(JsonStyle::Compact);
  write_color_value_json(w, v);
  return std::move(w).take();
}

// A gradient whose every slot differs, with stops behind the count.
ColorValue busy_gradient() {
  ColorValue v = ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 0.4f});
  v.style = ColorStyle::Radial;
  for (std::size_t i = 0; i < kMaxGradientStops; ++i) {
    v.gradient_stops[i] = {static_cast<std::uint32_t>(100 + i), 1.0f - static_cast<float>(i) * 0.05f,
                           Color{static_cast<float>(i) / 19.0f, 0.5f, 0.25f, 1}};
  }
  v.gradient_stop_count = 3;
  v.gradient_start = Color{0, 1, 0, 1};
  v.gradient_end = Color{0, 0, 1, 0.5f};
  v.gradient_point_start = {-3.5f, 2};
  v.gradient_point_end = {7, 1e-3f};
  v.gradient_points_explicit = true;
  v.gradient_center = {10, -20};
  v.gradient_angle = 33.3f;
  v.gradient_length = 150;
  v.gradient_radius = 42;
  return v;
}

TEST(ColorJsonTest, RoundTripsThroughTreeAndText) {
  ColorValue legacy = ColorValue::make_solid(kRed);
  legacy.legacy_solid_storage = true;
  for (const ColorValue& v : {busy_gradient(), ColorValue::make_solid(kRed), legacy}) {
    auto from_tree = read_color_value_json(color_value_to_json(v));
    ASSERT_TRUE(from_tree) << from_tree.error().message;
    EXPECT_EQ(*from_tree, v) << compact(v);
    EXPECT_EQ(read_text(compact(v)), v);

    JsonWriter pretty(JsonStyle::Pretty);
    write_color_value_json(pretty, v);
    EXPECT_EQ(read_text(pretty.text()), v);
  }
}

TEST(ColorJsonTest, TextFormKeepsDeclarationOrderAndShortFloats) {
  const ColorValue v = ColorValue::make_solid(Color{0.1f, 0, 1, 1});
  const std::string text = compact(v);
  const std::string c = R"({"r":0.1,"g":0.0,"b":1.0,"a":1.0})";
  const std::string stop = R"({"id":0,"position":0.0,"color":)" + c + "}";
  std::string stops;
  for (int i = 0; i < 20; ++i) stops += (i ? "," : "") + stop;
  EXPECT_EQ(text, R"({"style":"Solid","solid":)" + c + R"(,"gradient_start":)" + c +
                      R"(,"gradient_end":)" + c + R"(,"gradient_stops":[)" + stops +
                      R"(],"gradient_stop_count":0,"gradient_point_start":[-100.0,0.0],)"
                      R"("gradient_point_end":[100.0,0.0],"gradient_center":[0.0,0.0],)"
                      R"("gradient_angle":0.0,"gradient_length":200.0,"gradient_radius":100.0})");

  ColorValue flagged = v;
  flagged.gradient_points_explicit = true;
  flagged.legacy_solid_storage = true;
  const std::string t2 = compact(flagged);
  EXPECT_NE(t2.find(R"("gradient_point_end":[100.0,0.0],"gradient_points_explicit":true,"gradient_center")"),
            std::string::npos)
      << t2;
  EXPECT_TRUE(t2.ends_with(R"(,"legacy_solid_storage":true})")) << t2;
}

TEST(ColorJsonTest, TreeFormSortsKeysAndWidensFloats) {
  const Json t = color_to_json(Color{0.1f, 0, 1, 1});
  EXPECT_EQ(t.dump(), R"({"a":1.0,"b":1.0,"g":0.0,"r":0.10000000149011612})");
  const Json v = color_value_to_json(ColorValue::make_solid(kRed));
  EXPECT_EQ(v.begin().key(), "gradient_angle");
  EXPECT_FALSE(v.contains("gradient_points_explicit"));
  EXPECT_FALSE(v.contains("legacy_solid_storage"));
  EXPECT_EQ(v["gradient_stops"].size(), 20u);
}

TEST(ColorJsonTest, ReadsOlderAndPartialForms) {
  // An object with only a style: every default, and points explicit because
  // the style is not Solid.
  ColorValue linear = read_text(R"({"style": "Linear"})");
  EXPECT_EQ(linear.style, ColorStyle::Linear);
  EXPECT_TRUE(linear.gradient_points_explicit);
  EXPECT_EQ(linear.gradient_point_start, (Vec2{-100, 0}));
  EXPECT_EQ(linear.gradient_point_end, (Vec2{100, 0}));
  EXPECT_EQ(linear.gradient_stop_count, 0u);
  EXPECT_EQ(linear.gradient_stops[19], GradientStop{});
  EXPECT_FALSE(linear.legacy_solid_storage);

  EXPECT_EQ(read_text("{}"), ColorValue{});
  EXPECT_EQ(read_text("[]"), ColorValue{});

  // The legacy bare colour; keys of the current form beside it are ignored.
  ColorValue legacy = read_text(R"({"r": 1, "g": 0, "b": 0, "a": 1, "style": "Radial"})");
  ColorValue want = ColorValue::make_solid(kRed);
  want.legacy_solid_storage = true;
  EXPECT_EQ(legacy, want);

  ColorValue radial = read_text(R"({"style": "Radial", "gradient_center": [10, 20], "gradient_radius": 50})");
  EXPECT_EQ(radial.gradient_point_start, (Vec2{10, 20}));
  EXPECT_EQ(radial.gradient_point_end, (Vec2{60, 20}));
  EXPECT_TRUE(radial.gradient_points_explicit);

  // A point given alone is discarded: both come from the geometry.
  ColorValue lone = read_text(R"({"gradient_point_start": [5, 5], "gradient_point_end": null, "gradient_angle": 90})");
  EXPECT_NEAR(lone.gradient_point_start.y, -100.0f, 1e-4f);
  EXPECT_NEAR(lone.gradient_point_end.y, 100.0f, 1e-4f);

  // Both points given win even when the flag says false.
  ColorValue both = read_text(
      R"({"gradient_point_start": [1, 2], "gradient_point_end": [3, 4], "gradient_points_explicit": false})");
  EXPECT_EQ(both.gradient_point_start, (Vec2{1, 2}));
  EXPECT_FALSE(both.gradient_points_explicit);
  EXPECT_FALSE(read_text(R"({"gradient_points_explicit": null})").gradient_points_explicit);
}

TEST(ColorJsonTest, StopSlotsAndCount) {
  const std::string stop = R"({"id": 4, "position": 0.5, "color": [1, 0, 0, 1]})";
  std::string many;
  for (int i = 0; i < 25; ++i) many += (i ? "," : "") + stop;
  ColorValue v = read_text(R"({"gradient_stops": [)" + many + R"(], "gradient_stop_count": 25})");
  EXPECT_EQ(v.gradient_stop_count, 20u);
  EXPECT_EQ(v.gradient_stops[19], (GradientStop{4, 0.5f, kRed}));

  // Three stops with count 5, otherwise a plain solid: count 3, explicit
  // because the count as read exceeds 1. Stored order and out-of-range
  // positions are kept.
  v = read_text(
      R"({"gradient_stops": [[9, 2.5], {"position": -1}, [1]], "gradient_stop_count": 5})");
  EXPECT_EQ(v.gradient_stop_count, 3u);
  EXPECT_TRUE(v.gradient_points_explicit);
  EXPECT_EQ(v.gradient_stops[0], (GradientStop{9, 2.5f, Color{}}));
  EXPECT_EQ(v.gradient_stops[1].position, -1.0f);
  EXPECT_EQ(v.gradient_stops[2].id, 1u);
  EXPECT_EQ(v.gradient_stops[3], GradientStop{});

  // Count 1 with default geometry reads as not explicit; an angle beyond the
  // tolerance makes it explicit.
  EXPECT_FALSE(read_text(R"({"gradient_stop_count": 1})").gradient_points_explicit);
  EXPECT_FALSE(read_text(R"({"gradient_angle": 1e-7})").gradient_points_explicit);
  EXPECT_TRUE(read_text(R"({"gradient_angle": 1.5e-7})").gradient_points_explicit);
  EXPECT_TRUE(read_text(R"({"solid": [1, 0, 0, 1]})").gradient_points_explicit);
}

TEST(ColorJsonTest, ColorShapes) {
  for (const char* text : {R"([1, 0, 0, 1])", R"([1.0, 0, 0.0, 1])", R"({"a": 1, "b": 0, "g": 0, "r": 1, "x": 7})"}) {
    auto c = read_color_json(nlohmann::json::parse(text));
    ASSERT_TRUE(c) << text;
    EXPECT_EQ(*c, kRed) << text;
  }
}

TEST(ColorJsonTest, ReaderMessages) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"(5)", "invalid type: integer `5`, expected struct Current"},
      {R"("red")", "invalid type: string \"red\", expected struct Current"},
      {R"({"solid": "red"})", "invalid type: string \"red\", expected struct Color"},
      {R"({"r": 1, "g": 0})", "missing field `b`"},
      {R"({"solid": {"g": 1, "b": 1}})", "missing field `r`"},
      {R"({"solid": [1, 0, 0]})", "invalid length 3, expected struct Color with 4 elements"},
      {R"({"solid": [1, 0, 0, 1, 0]})", "invalid length 5, expected fewer elements in array"},
      {R"({"solid": {"r": "y", "a": "x"}})", "invalid type: string \"x\", expected f32"},
      {R"({"gradient_stop_count": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"gradient_stop_count": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"gradient_stop_count": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"gradient_stop_count": "3"})", "invalid type: string \"3\", expected u32"},
      {R"({"gradient_points_explicit": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"legacy_solid_storage": null})", "invalid type: unit value, expected a boolean"},
      {R"({"gradient_stops": {}})", "invalid type: map, expected a sequence"},
      {R"({"gradient_stops": [5]})", "invalid type: integer `5`, expected struct GradientStop"},
      {R"({"gradient_stops": [[1, 0.5, [0, 0, 0, 0], 7]]})",
       "invalid length 4, expected fewer elements in array"},
      {R"({"gradient_stops": [{"id": 0.5}]})", "invalid type: floating point `0.5`, expected u32"},
      {R"({"gradient_center": {"x": 1, "y": 2}})", "invalid type: map, expected struct Vec2"},
      {R"({"gradient_center": [1]})", "invalid length 1, expected struct Vec2"},
      {R"({"gradient_center": [1, 2, 3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"gradient_point_start": [1, true]})", "invalid type: boolean `true`, expected f32"},
      {R"({"style": "solid"})", "unknown variant `solid`, expected one of `Solid`, `Linear`, `Radial`"},
      // An array is the positional current form, never a bare colour.
      {R"([1, 0, 0, 1])", "invalid type: integer `1`, expected string or map"},
      {R"(["Solid", [0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0], [], 0, null, null, null, [0, 0], 0, 200, 100,)"
       R"( false, 7])",
       "invalid length 15, expected fewer elements in array"},
      // Keys are visited in sorted order: the angle is reported before the style.
      {R"({"style": 5, "gradient_angle": "x"})", "invalid type: string \"x\", expected f32"},
  };
  for (const Case& c : cases) {
    auto v = read_color_value_json(nlohmann::json::parse(c.json));
    ASSERT_FALSE(v) << c.json;
    EXPECT_EQ(v.error().message, c.message) << c.json;
  }

  auto positioned = read_json_text(std::string_view("{\n  \"solid\": true\n}"),
                                   [](const Json& j) { return read_color_value_json(j); });
  ASSERT_FALSE(positioned);
  EXPECT_EQ(positioned.error().text(), "invalid type: boolean `true`, expected struct Color at line 2 column 15");
}

// Older writers stored a non-finite number as null. Such a field reads as its
// default instead of making the enclosing document unreadable.
TEST(ColorJsonTest, NullNumbersReadAsTheFieldDefault) {
  ColorValue nan_written = ColorValue::make_solid(kRed);
  nan_written.solid.g = std::numeric_limits<float>::quiet_NaN();
  nan_written.gradient_length = std::numeric_limits<float>::infinity();
  const std::string text = compact(nan_written);
  EXPECT_NE(text.find(R"("g":null)"), std::string::npos);
  const ColorValue back = read_text(text);
  EXPECT_EQ(back.solid, kRed);
  EXPECT_EQ(back.gradient_length, 200.0f);
  EXPECT_TRUE(Animatable<ColorValue>::is_finite(back));
}

}  // namespace
}  // namespace quorble::core
