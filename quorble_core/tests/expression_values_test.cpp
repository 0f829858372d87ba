#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "core/systems/property/expression/script.h"
#include "core/systems/property/expression/script_values.h"
#include "core/systems/property/expression/value.h"

namespace quorble::core::expression {
namespace {

Json j(std::string_view text) { return Json::parse(text); }

std::string outcome(const Result<float>& r) { return r ? std::to_string(*r) : r.error(); }
std::string outcome(const Result<Json>& r) { return r ? r->dump() : r.error(); }

TEST(ExpressionValues, NumbersByChannelOfThePropertyName) {
  struct Case {
    const char* value;
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"[10, 20, 30]", "position_y", std::to_string(20.0f)},
      {"[10, 20, 30]", "scale.z", std::to_string(30.0f)},
      {"[10, 20, 30]", "opacity", std::to_string(10.0f)},
      {"[1, 2]", "color.a", std::to_string(2.0f)},
      {"{\"x\": 3, \"y\": 4}", "position_y", std::to_string(4.0f)},
      {"{\"x\": 3, \"y\": 4}", "opacity", std::to_string(3.0f)},
      {"{\"z\": 5}", "position_z", std::to_string(5.0f)},
      {"{\"alpha\": 0.5}", "fill_color.a", std::to_string(0.5f)},
      {"{\"Opacity\": 0.3}", "fill_color.a", std::to_string(0.3f)},
      {"{\"position\": [100, 200]}", "anchor_y", std::to_string(200.0f)},
      {"{\"value\": 7}", "opacity", std::to_string(7.0f)},
      {"{\"w\": 1}", "opacity", "cannot convert object to number (missing channel key)"},
      {"\" 5\"", "opacity", "cannot convert string to number:  5"},
      {"\"5\"", "opacity", std::to_string(5.0f)},
      {"true", "opacity", std::to_string(1.0f)},
      {"null", "opacity", "cannot convert value to number"},
      {"[]", "opacity", "cannot convert empty array to number"},
      {"{\"X\": 1, \"x\": 2}", "position.x", std::to_string(2.0f)},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(json_value_to_f32(j(c.value), c.name)), c.expected) << c.value;
}

TEST(ExpressionValues, VectorsFillFromDefaults) {
  EXPECT_EQ(json_value_to_vec2(Json(7), {1, 2}), (std::array{7.0f, 7.0f}));
  EXPECT_EQ(json_value_to_vec3(Json(7), {1, 2, 3}), (std::array{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(json_value_to_vec2(j("[5]"), {1, 2}), (std::array{5.0f, 2.0f}));
  EXPECT_EQ(json_value_to_vec3(j("{\"y\": 9, \"z\": \"a\"}"), {1, 2, 3}), (std::array{1.0f, 9.0f, 3.0f}));
}

TEST(ExpressionValues, TextForms) {
  EXPECT_EQ(number_to_string(3.0000002f), "3");
  EXPECT_EQ(number_to_string(12.345679f), "12.345679");
  EXPECT_EQ(number_to_string(-0.0000004f), "0");
  EXPECT_EQ(number_to_string(1e20f), "9223372036854775807");
  EXPECT_EQ(number_to_string(0.5f), "0.5");
  EXPECT_EQ(number_to_string(0.1f), "0.1");
  EXPECT_EQ(number_to_string(0.9999995f), "1");
  EXPECT_EQ(number_to_string(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(number_to_string(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(*json_value_to_string(j("1")), "1");
  EXPECT_EQ(*json_value_to_string(j("1.0")), "1.0");
  EXPECT_EQ(*json_value_to_string(j("[\"a\", null]")), "[\"a\",null]");
  EXPECT_EQ(*json_value_to_string(j("\"plain\"")), "plain");
}

TEST(ExpressionVectorArithmetic, ElementWiseBroadcastAndErrors) {
  struct Case {
    char op;
    const char* left;
    const char* right;
    const char* expected;
  };
  const Case cases[] = {
      {'+', "[1, 2]", "[10, 20]", "[11.0,22.0]"},
      {'*', "[1, 2]", "3", "[3.0,6.0]"},
      {'-', "3", "[1, 2]", "[2.0,1.0]"},
      {'/', "[4, 6]", "2", "[2.0,3.0]"},
      {'%', "[5, 7]", "[3, 4]", "[2.0,3.0]"},
      {'%', "[5, 7]", "3", "vector modulo is not supported"},
      {'%', "5", "[3, 4]", "vector modulo is not supported"},
      {'+', "[1, 2]", "[1]", "vector dimensions differ: 2 and 1"},
      {'+', "[]", "[]", "[]"},
      {'*', "[]", "2", "[]"},
      {'+', "[\"s\"]", "[1]", "[\"s\",1]"},
      {'+', "[1]", "[\"s\"]", "vector arithmetic requires numeric elements"},
      {'-', "[\"s\"]", "[1]", "vector arithmetic requires numeric elements"},
      {'/', "[1, 0]", "0", "Division by zero"},
      {'/', "1", "1e-13", "Division by zero"},
      {'/', "1", "1e-12", "1000000000000.0"},
      {'%', "-7", "3", "-1.0"},
      {'*', "1e308", "10", "null"},
      {'+', "\"ab\"", "\"cd\"", "\"abcd\""},
      {'+', "\"ab\"", "1", "unsupported '+' between String(\"ab\") and Number(1)"},
      {'+', "true", "1.5", "unsupported '+' between Bool(true) and Number(1.5)"},
      {'*', "{\"a\": [null]}", "1", "unsupported '*' between Object {\"a\": Array [Null]} and Number(1)"},
      {'^', "1", "2", "unsupported operator: ^"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(apply_script_binary(c.op, j(c.left), j(c.right))), c.expected) << c.left << c.op << c.right;
  }
}

TEST(ExpressionScript, SplitsAssignmentsAndObjectFields) {
  using P = std::optional<std::pair<std::string_view, std::string_view>>;
  EXPECT_EQ(split_assignment_statement("a = 1"), (P{{"a", "1"}}));
  EXPECT_EQ(split_assignment_statement("a == 1"), P{});
  EXPECT_EQ(split_assignment_statement("a = "), P{});
  EXPECT_EQ(split_assignment_statement("= 1"), P{});
  EXPECT_EQ(split_assignment_statement("f(a = 1)"), P{});
  EXPECT_EQ(split_assignment_statement("s = 'x = y'"), (P{{"s", "'x = y'"}}));
  EXPECT_EQ(split_assignment_statement("a <= 1"), (P{{"a <", "1"}}));
  EXPECT_EQ(split_object_colon_field("key: value"), (P{{"key", "value"}}));
  EXPECT_EQ(split_object_colon_field("a: b: c"), (P{{"a", "b: c"}}));
  EXPECT_EQ(split_object_colon_field(": 1"), P{});
  EXPECT_EQ(split_object_colon_field("'a:b'"), P{});
}

TEST(ExpressionScript, ParsesReferences) {
  using I = ScriptIndex::Index;
  using K = ScriptIndex::Key;
  const auto r = parse_script_reference("value[0].x");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->base, "value");
  EXPECT_EQ(r->steps, (std::vector<ScriptIndex>{{I{0}}, {K{"x"}}}));
  EXPECT_EQ(parse_script_reference("a [ 1 ] . b")->steps, (std::vector<ScriptIndex>{{I{1}}, {K{"b"}}}));
  EXPECT_EQ(parse_script_reference("a['k']")->steps, (std::vector<ScriptIndex>{{K{"k"}}}));
  EXPECT_EQ(parse_script_reference("a[\"k\"]")->steps, (std::vector<ScriptIndex>{{K{"k"}}}));
  EXPECT_EQ(parse_script_reference("a[+2]")->steps, (std::vector<ScriptIndex>{{I{2}}}));
  EXPECT_EQ(parse_script_reference("a[-1]")->steps, (std::vector<ScriptIndex>{{K{"-1"}}}));
  for (const char* bad : {"a[ ]", "a.", "a.1", "a+1", "1a", "a[1"}) EXPECT_FALSE(parse_script_reference(bad)) << bad;
  EXPECT_EQ(vector_channel_index("W"), 3u);
  EXPECT_EQ(vector_channel_index("a"), 3u);
  EXPECT_EQ(vector_channel_index("X"), 0u);
  EXPECT_EQ(vector_channel_index("r"), 0u);
  EXPECT_FALSE(vector_channel_index("xy"));
  EXPECT_FALSE(vector_channel_index(""));
}

TEST(ExpressionScript, AssignsAlongSteps) {
  using I = ScriptIndex::Index;
  using K = ScriptIndex::Key;
  struct Case {
    const char* target;
    std::vector<ScriptIndex> steps;
    const char* expected;  // the target afterwards, or the error
  };
  const Case cases[] = {
      {"[1, 2]", {{K{"y"}}}, "[1,5]"},
      {"[1, 2]", {{I{2}}}, "index out of range: 2"},
      {"[1, 2]", {{K{"w"}}}, "index out of range: 3"},
      {"[1, 2]", {{K{"q"}}}, "array has no named channel: q"},
      {"{\"a\": 1}", {{K{"b"}}, {K{"c"}}}, "missing key for assignment: b"},
      {"{\"a\": 1}", {{K{"b"}}}, "{\"a\":1,\"b\":5}"},
      {"{\"a\": [0, {\"c\": 1}]}", {{K{"a"}}, {I{1}}, {K{"c"}}}, "{\"a\":[0,{\"c\":5}]}"},
      {"1", {{K{"x"}}}, "target is not an object"},
      {"1", {{I{0}}}, "target is not an array"},
  };
  for (const Case& c : cases) {
    Json target = j(c.target);
    const Json before = target;
    const auto r = assign_json_indexed(target, c.steps, Json(5));
    if (r) {
      EXPECT_EQ(target.dump(), c.expected) << c.target;
    } else {
      EXPECT_EQ(r.error(), c.expected) << c.target;
      EXPECT_EQ(target, before);
    }
  }
  const Json o = j("{\"Width\": 3}");
  ASSERT_NE(get_object_key_case_insensitive(o, "width"), nullptr);
  EXPECT_EQ(*get_object_key_case_insensitive(o, "width"), 3);
}

TEST(ExpressionPathValues, NormalisesSegmentsFromObjectsAndTuples) {
  struct Case {
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"[[\"m\", [0, 0]], [\"l\", [10, 0]], [\"z\"]]",
       "[{\"p\":[0,0],\"type\":\"M\"},{\"p\":[10,0],\"type\":\"L\"},{\"type\":\"Z\"}]"},
      {"{\"type\": \"c\", \"cp1\": [0, 0], \"cp2\": [1, 1], \"p\": [2, 2]}",
       "[{\"cp1\":[0,0],\"cp2\":[1,1],\"p\":[2,2],\"type\":\"C\"}]"},
      {"[{\"type\": \"move\"}]", "[{\"type\":\"MOVE\"}]"},
      {"[\"M\", [0, 0]]", "path segment must be object or tuple array"},
      {"[[\"q\", [0, 0]]]", "Q tuple requires 3 elements"},
      {"[[\"l\"]]", "L tuple requires 2 elements"},
      {"[[\"z\", 1]]", "Z tuple requires 1 element"},
      {"[[\"move\", [0, 0]]]", "unknown path segment type: MOVE"},
      {"[[]]", "empty path segment tuple"},
      {"[[1]]", "path segment tuple first element must be string"},
      {"[{\"p\": 1}]", "path segment object must contain 'type'"},
      {"[[\"m\", {\"X\": 1, \"Y\": 2}]]", "[{\"p\":[1,2],\"type\":\"M\"}]"},
      {"[[\"m\", [1]]]", "vec2 expects [x,y] or {x,y}"},
      {"\"M 0 0 L 1 1\"", "\"M 0 0 L 1 1\""},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(normalize_path_script_value(j(c.value))), c.expected) << c.value;

  const Json coerced = coerce_path_data_json_value("path_data", Json("[{\"type\":\"Z\"}]"));
  EXPECT_EQ(coerced, j("[{\"type\":\"Z\"}]"));
  EXPECT_EQ(coerce_path_data_json_value("path_data", Json("not json")), Json("not json"));
  EXPECT_EQ(coerce_path_data_json_value("text", Json("[1]")), Json("[1]"));
}

}  // namespace
}  // namespace quorble::core::expression
