#include "core/base/json_read.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"

namespace quorble::core {
namespace {

Json parse(std::string_view text) {
  auto doc = parse_json(text);
  EXPECT_TRUE(doc.has_value()) << text;
  return doc ? *doc : Json();
}

template <class R>
std::string error_text(const R& r) {
  return r ? std::string("<no error>") : r.error().text();
}

TEST(BaseJsonRead, ScalarReadersGiveExactMessages) {
  struct Case {
    const char* json;
    std::string (*read)(const Json&);
    const char* message;
  };
  auto f32 = [](const Json& v) { return error_text(read_json_f32(v)); };
  auto u32 = [](const Json& v) { return error_text(read_json_u32(v)); };
  auto i32 = [](const Json& v) { return error_text(read_json_i32(v)); };
  auto boolean = [](const Json& v) { return error_text(read_json_bool(v)); };
  auto string = [](const Json& v) { return error_text(read_json_string(v)); };
  const Case cases[] = {
      {"null", f32, "invalid type: unit value, expected f32"},
      {"\"1.5\"", f32, "invalid type: string \"1.5\", expected f32"},
      {"true", f32, "invalid type: boolean `true`, expected f32"},
      {"[1]", f32, "invalid type: sequence, expected f32"},
      {"{}", f32, "invalid type: map, expected f32"},
      {"7.0", u32, "invalid type: floating point `7.0`, expected u32"},
      {"0.5", u32, "invalid type: floating point `0.5`, expected u32"},
      {"1e21", u32, "invalid type: floating point `1000000000000000000000.0`, expected u32"},
      {"-1", u32, "invalid value: integer `-1`, expected u32"},
      {"4294967296", u32, "invalid value: integer `4294967296`, expected u32"},
      {"2147483648", i32, "invalid value: integer `2147483648`, expected i32"},
      {"1", boolean, "invalid type: integer `1`, expected a boolean"},
      {"false", string, "invalid type: boolean `false`, expected a string"},
      {"[]", string, "invalid type: sequence, expected a string"},
      {"\"a\\\"b\\\\c\\nd\"", boolean, "invalid type: string \"a\\\"b\\\\c\\nd\", expected a boolean"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(parse(c.json)), c.message) << c.json;
}

TEST(BaseJsonRead, NumbersConvertToTheirTypes) {
  EXPECT_EQ(*read_json_f32(parse("0.1")), 0.1f);
  EXPECT_EQ(*read_json_f32(parse("3")), 3.0f);
  EXPECT_EQ(*read_json_f32(parse("-3")), -3.0f);
  EXPECT_EQ(*read_json_f32(parse("16777217")), 16777216.0f);
  EXPECT_EQ(*read_json_u32(parse("4294967295")), 4294967295u);
  EXPECT_EQ(*read_json_u32(parse("0")), 0u);
  EXPECT_EQ(*read_json_i32(parse("-2147483648")), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(*read_json_u64(parse("18446744073709551615")), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(*read_json_f64(parse("0.1")), 0.1);
}

TEST(BaseJsonRead, OutOfRangeNumbersSaturateInsteadOfBecomingInfinite) {
  constexpr float kMax = std::numeric_limits<float>::max();
  struct Case {
    const char* json;
    float expected;
  };
  const Case cases[] = {
      {"1e39", kMax}, {"-1e39", -kMax}, {"1e300", kMax}, {"-1e300", -kMax}, {"3.4028235e38", kMax},
      {"340282356779733661637539395458142568448", kMax},  // an integer just above the f32 range
  };
  for (const Case& c : cases) {
    const auto v = read_json_f32(parse(c.json));
    ASSERT_TRUE(v.has_value()) << c.json;
    EXPECT_EQ(*v, c.expected) << c.json;
  }
  EXPECT_EQ(*read_json_f32(parse("1e-50")), 0.0f);
  EXPECT_EQ(*read_json_f64(parse("1e-400")), 0.0);
}

// A small record with two required fields and one with a default.
struct Point {
  float x = 0;
  float y = 0;
  std::string label = "none";
};

constexpr JsonFieldSpec kPointFields[] = {{"x"}, {"y"}, {"label", false, "name"}};

JsonResult<Point> read_point(const Json& v) {
  Point p;
  auto r = read_json_record(v, "Point", kPointFields, [&](std::size_t field, const Json& value) -> JsonResult<void> {
    switch (field) {
      case 0:
        if (auto x = read_json_f32(value)) p.x = *x; else return tl::unexpected(x.error());
        return {};
      case 1:
        if (auto y = read_json_f32(value)) p.y = *y; else return tl::unexpected(y.error());
        return {};
      default:
        if (auto s = read_json_string(value)) p.label = *s; else return tl::unexpected(s.error());
        return {};
    }
  });
  if (!r) return tl::unexpected(r.error());
  return p;
}

TEST(BaseJsonRead, RecordsReadFromObjectsAndArrays) {
  struct Case {
    const char* json;
    float x, y;
    const char* label;
  };
  const Case cases[] = {
      {R"({"y": 2, "x": 1})", 1, 2, "none"},
      {R"({"x": 1, "y": 2, "label": "a", "extra": [1, {}]})", 1, 2, "a"},
      {R"({"x": 1, "y": 2, "name": "alias"})", 1, 2, "alias"},
      {R"([1, 2])", 1, 2, "none"},
      {R"([1, 2, "b"])", 1, 2, "b"},
  };
  for (const Case& c : cases) {
    const auto p = read_point(parse(c.json));
    ASSERT_TRUE(p.has_value()) << c.json << ": " << p.error().text();
    EXPECT_EQ(p->x, c.x);
    EXPECT_EQ(p->y, c.y);
    EXPECT_EQ(p->label, c.label);
  }
}

TEST(BaseJsonRead, RecordErrors) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"x": 1})", "missing field `y`"},
      {R"({})", "missing field `x`"},
      {R"({"y": "no", "label": 5})", "invalid type: integer `5`, expected a string"},  // keys in sorted order: label first
      {R"({"x": 1, "y": 2, "label": "a", "name": "b"})", "duplicate field `label`"},
      {R"([1])", "invalid length 1, expected struct Point with 3 elements"},
      {R"([])", "invalid length 0, expected struct Point with 3 elements"},
      {R"([1, 2, "a", 4])", "invalid length 4, expected fewer elements in array"},
      {R"([1, null])", "invalid type: unit value, expected f32"},
      {R"("p")", "invalid type: string \"p\", expected struct Point"},
      {R"(null)", "invalid type: unit value, expected struct Point"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_text(read_point(parse(c.json))), c.message) << c.json;
}

TEST(BaseJsonRead, VariantsAndUnknownNames) {
  static constexpr std::string_view kThree[] = {"Normal", "Multiply", "Screen"};
  static constexpr std::string_view kTwo[] = {"Butt", "Round"};
  static constexpr std::string_view kOne[] = {"Layer"};
  struct Case {
    const char* json;
    std::span<const std::string_view> names;
    std::optional<std::size_t> index;
    const char* message;
  };
  const Case cases[] = {
      {R"("Screen")", kThree, 2, ""},
      {R"({"Multiply": null})", kThree, 1, ""},
      {R"("normal")", kThree, {}, "unknown variant `normal`, expected one of `Normal`, `Multiply`, `Screen`"},
      {R"({"Add": null})", kThree, {}, "unknown variant `Add`, expected one of `Normal`, `Multiply`, `Screen`"},
      {R"("Square")", kTwo, {}, "unknown variant `Square`, expected `Butt` or `Round`"},
      {R"("X")", kOne, {}, "unknown variant `X`, expected `Layer`"},
      {R"({"Multiply": 0})", kThree, {}, "invalid type: integer `0`, expected unit"},
      {R"({})", kThree, {}, "invalid value: map, expected map with a single key"},
      {R"({"Normal": null, "Screen": null})", kThree, {}, "invalid value: map, expected map with a single key"},
      {R"(2)", kThree, {}, "invalid type: integer `2`, expected string or map"},
      {R"(null)", kThree, {}, "invalid type: unit value, expected string or map"},
  };
  for (const Case& c : cases) {
    const auto r = read_json_unit_enum(parse(c.json), c.names);
    if (c.index) {
      ASSERT_TRUE(r.has_value()) << c.json;
      EXPECT_EQ(*r, *c.index);
    } else {
      EXPECT_EQ(error_text(r), c.message) << c.json;
    }
  }
  const Json data = parse(R"({"MoveTo": [1, 2]})");
  const auto tag = read_json_variant_tag(data);
  ASSERT_TRUE(tag.has_value());
  EXPECT_EQ(tag->name, "MoveTo");
  ASSERT_NE(tag->data, nullptr);
  EXPECT_EQ(*tag->data, Json::array({1, 2}));
}

TEST(BaseJsonRead, SequencesPutTheIndexOnTheErrorPath) {
  std::vector<std::uint32_t> out;
  const auto r = read_json_sequence(parse("[1, 2, -3]"), [&](std::size_t, const Json& e) -> JsonResult<void> {
    auto v = read_json_u32(e);
    if (!v) return tl::unexpected(v.error());
    out.push_back(*v);
    return {};
  });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "invalid value: integer `-3`, expected u32");
  ASSERT_EQ(r.error().path.size(), 1u);
  EXPECT_EQ(std::get<std::size_t>(r.error().path[0]), 2u);
  EXPECT_EQ(error_text(read_json_sequence(parse("{}"), [](std::size_t, const Json&) -> JsonResult<void> { return {}; })),
            "invalid type: map, expected a sequence");
}

// Reads {"points": [Point, ...]} to show positions of nested failures.
JsonResult<std::vector<Point>> read_shape(const Json& v) {
  static constexpr JsonFieldSpec kFields[] = {{"points"}};
  std::vector<Point> points;
  auto r = read_json_record(v, "Shape", kFields, [&](std::size_t, const Json& value) {
    return read_json_sequence(value, [&](std::size_t, const Json& e) -> JsonResult<void> {
      auto p = read_point(e);
      if (!p) return tl::unexpected(p.error());
      points.push_back(*p);
      return {};
    });
  });
  if (!r) return tl::unexpected(r.error());
  return points;
}

TEST(BaseJsonRead, ErrorsFromTextCarryLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"{\n  \"points\": [\n    {\"x\": 1, \"y\": \"a\"}\n  ]\n}",
       "invalid type: string \"a\", expected f32 at line 3 column 21"},
      {"{\"points\": [[1, 2], {\"x\": 1}]}", "missing field `y` at line 1 column 28"},
      {"{\"points\": 5}", "invalid type: integer `5`, expected a sequence at line 1 column 12"},
      {"{}", "missing field `points` at line 1 column 2"},
      // A repeated key keeps its last value; the error points there.
      {"{\"points\": [], \"points\": [[1, true]]}", "invalid type: boolean `true`, expected f32 at line 1 column 34"},
      // Non-ASCII text before the value: columns count bytes.
      {"{\"points\": [[\"\xC3\xA9\", 1]]}", "invalid type: string \"\xC3\xA9\", expected f32 at line 1 column 17"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(read_json_text(c.text, read_shape)), c.message) << c.text;
  }
  const auto ok = read_json_text("  {\"points\": [[1, 2], {\"x\": 3, \"y\": 4}]}\n", read_shape);
  ASSERT_TRUE(ok.has_value());
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[1].x, 3.0f);
}

TEST(BaseJsonRead, SyntaxErrorsCarryLineAndColumn) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"[\n1,\n\"abc", "EOF while parsing a string at line 3 column 4"},
      {"{\"a\": [1", "EOF while parsing a list at line 1 column 8"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"-123e999", "number out of range at line 1 column 8"},
  };
  for (const Case& c : cases) {
    const auto r = parse_json(c.text);
    EXPECT_EQ(error_text(r), c.message) << testing::PrintToString(c.text);
  }
}

TEST(BaseJsonRead, NestingIsLimitedTo128Levels) {
  const std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(parse_json(ok).has_value());
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  EXPECT_EQ(error_text(parse_json(deep)), "recursion limit exceeded at line 1 column 129");
  // Far deeper input must fail cleanly, not exhaust the stack.
  const std::string huge = std::string(1'000'000, '[');
  EXPECT_FALSE(parse_json(huge).has_value());
  std::string objects;
  for (int i = 0; i < 200; ++i) objects += "{\"a\":";
  objects += "1" + std::string(200, '}');
  EXPECT_EQ(error_text(parse_json(objects)), "recursion limit exceeded at line 1 column 641");
}

TEST(BaseJsonRead, ParsedTreeKeepsNumberKindsAndDecodedStrings) {
  const Json doc = parse(R"({"b": [1, -1, 1.5, "\u00e9\ud83d\ude00", null], "a": {"k": "v", "k": "w"}})");
  EXPECT_TRUE(doc["b"][0].is_number_unsigned());
  EXPECT_TRUE(doc["b"][1].is_number_integer());
  EXPECT_TRUE(doc["b"][2].is_number_float());
  EXPECT_EQ(doc["b"][3], "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(doc["a"]["k"], "w");
}

TEST(BaseJsonRead, DebugTextIsBoundedForDeepTrees) {
  Json deep = 1;
  for (int i = 0; i < 300; ++i) deep = Json::array({deep});
  const std::string text = json_debug_text(deep);
  EXPECT_EQ(text.substr(0, 3), "[[[");
  EXPECT_NE(text.find("\xE2\x80\xA6"), std::string::npos);
  EXPECT_EQ(json_debug_text(parse(R"({"b":[1,"x"],"a":null})")), R"({"a":null,"b":[1,"x"]})");
}

}  // namespace
}  // namespace quorble::core
