#include "core/types/text_style_json.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/json_write.h"

namespace quorble::core {
namespace {

Json text_style_json_parse(std::string_view text) {
  auto doc = parse_json(text);
  EXPECT_TRUE(doc.has_value()) << text;
  return doc ? *doc : Json();
}

TextStyleRuns read_ok(std::string_view text) {
  auto r = text_style_runs_from_json(text_style_json_parse(text));
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().message);
  return r ? *r : TextStyleRuns{};
}

constexpr const char* kEmptyPaintText =
    R"({"use_gradient":null,"gradient_type":null,"color":null,"gradient_start":null,"gradient_end":null,)"
    R"("gradient_center":null,"gradient_angle":null,"gradient_length":null,"gradient_radius":null})";

TEST(TextStyleJson, EmptyListRoundTrips) {
  EXPECT_EQ(read_ok("[]"), TextStyleRuns{});
  EXPECT_EQ(text_style_runs_to_json(TextStyleRuns{}).dump(), "[]");
}

TEST(TextStyleJson, BoldRunWritesEveryKey) {
  const TextStyleRuns runs = read_ok(R"([{"start": 2, "end": 5, "style": {"bold": true}}])");
  TextStyleOverride bold;
  bold.bold = true;
  ASSERT_EQ(runs, (TextStyleRuns{{TextStyleRun{2, 5, bold}}}));

  JsonWriter w;
  write_text_style_runs_json(w, runs);
  const std::string expected = std::string(R"([{"start":2,"end":5,"style":{"font_size":null,"font_family":null,)") +
                               R"("font_path":null,"fill_color":null,"stroke_color":null,"stroke_width":null,)" +
                               R"("tracking":null,"baseline_shift":null,"bold":true,"italic":null,)" +
                               R"("fill_value":null,"stroke_value":null,"fill":)" + kEmptyPaintText +
                               R"(,"stroke":)" + kEmptyPaintText + "}}]";
  EXPECT_EQ(w.text(), expected);

  // The tree holds the same keys, sorted.
  const Json tree = text_style_runs_to_json(runs);
  EXPECT_EQ(tree, text_style_json_parse(expected));
  EXPECT_EQ(tree.dump().substr(0, 24), R"([{"end":5,"start":2,"sty)");
}

TEST(TextStyleJson, FullStyleRoundTripsThroughTreeAndText) {
  TextStyleOverride s;
  s.font_size = 0.1f;
  s.font_family = "Noto \"Sans\"";
  s.font_path = "/fonts/a.ttf";
  s.fill_color = Color{1, 0.5f, 0, 1};
  s.stroke_color = Color{0, 0, 0, 0.25f};
  s.stroke_width = 2;
  s.tracking = -1.5f;
  s.baseline_shift = 3;
  s.bold = false;
  s.italic = true;
  s.fill_value = ColorValue::make_solid({0.2f, 0.3f, 0.4f, 1});
  s.stroke_value = ColorValue::make_solid({1, 1, 1, 1});
  s.fill.use_gradient = true;
  s.fill.gradient_type = GradientType::Radial;
  s.fill.gradient_center = Vec2{3, 4};
  s.fill.gradient_radius = 50;
  s.stroke.color = Color{0, 1, 0, 1};
  s.stroke.gradient_angle = 45;
  const TextStyleRuns runs{{TextStyleRun{7, 3, s}, TextStyleRun{0, 0, {}}}};

  auto from_tree = text_style_runs_from_json(text_style_runs_to_json(runs));
  ASSERT_TRUE(from_tree) << from_tree.error().message;
  EXPECT_EQ(*from_tree, runs);

  JsonWriter w;
  write_text_style_runs_json(w, runs);
  EXPECT_NE(w.text().find(R"("font_size":0.1,)"), std::string::npos) << w.text();
  auto from_text = text_style_runs_from_json(text_style_json_parse(w.text()));
  ASSERT_TRUE(from_text) << from_text.error().message;
  EXPECT_EQ(*from_text, runs);
}

TEST(TextStyleJson, LenientReads) {
  TextStyleOverride bold;
  bold.bold = true;
  TextStyleOverride size12;
  size12.font_size = 12.0f;
  TextStyleOverride centred;
  centred.fill.gradient_center = Vec2{3, 4};
  struct Case {
    const char* text;
    TextStyleRuns expected;
  };
  const Case cases[] = {
      {R"([{"style": {"bold": true}}])", {{TextStyleRun{0, 0, bold}}}},
      {R"([[1, 4, {"bold": true}]])", {{TextStyleRun{1, 4, bold}}}},
      {R"([[1], {}])", {{TextStyleRun{1, 0, {}}, TextStyleRun{0, 0, {}}}}},
      {R"([{"start": 0, "end": 2, "style": {"font_size": 12}}])", {{TextStyleRun{0, 2, size12}}}},
      {R"([{"start": 0, "end": 2, "style": {"bold": false, "bold": true}}])", {{TextStyleRun{0, 2, bold}}}},
      {R"([{"start": 0, "end": 2, "x": 1, "style": {"bold": true, "y": 2, "fill": {"z": 3}}}])",
       {{TextStyleRun{0, 2, bold}}}},
      {R"([{"style": [null, null, null, null, null, null, null, null, true]}])", {{TextStyleRun{0, 0, bold}}}},
      {R"([{"style": {"fill": {"gradient_center": [3, 4]}}}])", {{TextStyleRun{0, 0, centred}}}},
      {R"([{"style": {"fill": [null, null, null, null, null, [3, 4]]}}])", {{TextStyleRun{0, 0, centred}}}},
      {R"([{"start": 4294967295, "end": 4294967295}])", {{TextStyleRun{4294967295u, 4294967295u, {}}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_ok(c.text), c.expected) << c.text;
}

TEST(TextStyleJson, InfiniteSizeWritesNullAndReadsBackUnset) {
  TextStyleOverride s;
  s.font_size = std::numeric_limits<float>::infinity();
  s.italic = true;
  const TextStyleRuns runs{{TextStyleRun{0, 1, s}}};
  JsonWriter w;
  write_text_style_runs_json(w, runs);
  TextStyleOverride italic;
  italic.italic = true;
  EXPECT_EQ(read_ok(w.text()), (TextStyleRuns{{TextStyleRun{0, 1, italic}}}));
  EXPECT_EQ(read_ok(text_style_runs_to_json(runs).dump()), (TextStyleRuns{{TextStyleRun{0, 1, italic}}}));
}

TEST(TextStyleJson, ErrorMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"{}", "invalid type: map, expected a sequence"},
      {"[3]", "invalid type: integer `3`, expected struct TextStyleRun"},
      {"[[1, 4, {}, 5]]", "invalid length 4, expected fewer elements in array"},
      {R"([{"start": -1}])", "invalid value: integer `-1`, expected u64"},
      {R"([{"start": 1.5}])", "invalid type: floating point `1.5`, expected u64"},
      {R"([{"end": null}])", "invalid type: unit value, expected u64"},
      {R"([{"end": 18446744073709551615}])",
       "invalid value: integer `18446744073709551615`, expected a character index of at most 4294967295"},
      {R"([{"start": 4294967296}])",
       "invalid value: integer `4294967296`, expected a character index of at most 4294967295"},
      {R"([{"style": null}])", "invalid type: unit value, expected struct TextStyleOverride"},
      {R"([{"style": 1}])", "invalid type: integer `1`, expected struct TextStyleOverride"},
      {R"([{"style": [null,null,null,null,null,null,null,null,null,null,null,null,{},{},null]}])",
       "invalid length 15, expected fewer elements in array"},
      {R"([{"style": {"bold": "yes"}}])", "invalid type: string \"yes\", expected a boolean"},
      {R"([{"style": {"font_size": "12"}}])", "invalid type: string \"12\", expected f32"},
      {R"([{"style": {"font_family": 3}}])", "invalid type: integer `3`, expected a string"},
      {R"([{"style": {"fill": null}}])", "invalid type: unit value, expected struct TextPaintOverride"},
      {R"([{"style": {"fill_color": {"r": 1, "g": 0}}}])", "missing field `b`"},
      {R"([{"style": {"fill": {"gradient_center": [3]}}}])", "invalid length 1, expected struct Vec2"},
      {R"([{"style": {"fill": {"gradient_center": [3, 4, 5]}}}])",
       "invalid length 3, expected fewer elements in array"},
      {R"([{"style": {"fill": {"gradient_type": "Conic"}}}])",
       "unknown variant `Conic`, expected `Linear` or `Radial`"},
      {R"([{"style": {"stroke": [null,null,null,null,null,null,null,null,null,null]}}])",
       "invalid length 10, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    auto r = text_style_runs_from_json(text_style_json_parse(c.text));
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace quorble::core
