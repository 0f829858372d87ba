#include "core/types/path_json.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/json_write.h"

namespace quorble::core {
namespace {

Json path_json_parse(std::string_view text) {
  auto doc = parse_json(text);
  EXPECT_TRUE(doc.has_value()) << text;
  return doc ? *doc : Json();
}

std::string path_error(std::string_view text) {
  auto r = path_from_json(path_json_parse(text));
  return r ? std::string("<ok>") : r.error().message;
}

std::string stack_error(std::string_view text) {
  auto r = path_stack_from_json(path_json_parse(text));
  return r ? std::string("<ok>") : r.error().message;
}

TEST(PathJson, ReadsEveryKindAndWritesItBack) {
  const char* text =
      R"({"segments":[{"MoveTo":[0.0,0.5]},{"LineTo":[1.0,2.0]},{"QuadTo":[[5.0,10.0],[10.0,0.0]]},)"
      R"({"CubicTo":[[1.0,2.0],[3.0,4.0],[5.0,6.0]]},"Close"]})";
  auto p = path_from_json(path_json_parse(text));
  ASSERT_TRUE(p) << p.error().message;
  const Path expected{{PathSegment::move_to({0, 0.5f}), PathSegment::line_to({1, 2}),
                       PathSegment::quad_to({5, 10}, {10, 0}),
                       PathSegment::cubic_to({1, 2}, {3, 4}, {5, 6}), PathSegment::close()}};
  EXPECT_EQ(*p, expected);

  JsonWriter w;
  write_path_json(w, expected);
  EXPECT_EQ(w.text(),
            R"({"segments":[{"MoveTo":[0.0,0.5]},{"LineTo":[1.0,2.0]},{"QuadTo":[[5.0,10.0],[10.0,0.0]]},)"
            R"({"CubicTo":[[1.0,2.0],[3.0,4.0],[5.0,6.0]]},"Close"]})");
  EXPECT_EQ(path_to_json(expected), path_json_parse(text));
}

TEST(PathJson, LenientForms) {
  struct Case {
    const char* text;
    Path expected;
  };
  const Case cases[] = {
      {R"({"segments": []})", Path{}},
      {R"([[{"MoveTo": [1, 2]}, "Close"]])",
       Path{{PathSegment::move_to({1, 2}), PathSegment::close()}}},
      {R"({"segments": [{"Close": null}], "extra": 3})", Path{{PathSegment::close()}}},
  };
  for (const Case& c : cases) {
    auto p = path_from_json(path_json_parse(c.text));
    ASSERT_TRUE(p) << c.text << ": " << p.error().message;
    EXPECT_EQ(*p, c.expected) << c.text;
  }
  EXPECT_EQ(path_to_json(Path{}), path_json_parse(R"({"segments": []})"));
}

TEST(PathJson, ErrorMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected struct Path"},
      {"{}", "missing field `segments`"},
      {"[]", "invalid length 0, expected struct Path with 1 element"},
      {"[[], []]", "invalid length 2, expected fewer elements in array"},
      {R"({"segments": {}})", "invalid type: map, expected a sequence"},
      {R"({"segments": [3]})", "invalid type: integer `3`, expected string or map"},
      {R"({"segments": [{}]})", "invalid value: map, expected map with a single key"},
      {R"({"segments": [{"MoveTo": [1.0, 2.0], "LineTo": [3.0, 4.0]}]})",
       "invalid value: map, expected map with a single key"},
      {R"({"segments": ["Arc"]})",
       "unknown variant `Arc`, expected one of `MoveTo`, `LineTo`, `QuadTo`, `CubicTo`, `Close`"},
      {R"({"segments": ["MoveTo"]})", "invalid type: unit variant, expected newtype variant"},
      {R"({"segments": ["CubicTo"]})", "invalid type: unit variant, expected tuple variant"},
      {R"({"segments": [{"QuadTo": 1}]})", "invalid type: integer `1`, expected tuple variant"},
      {R"({"segments": [{"QuadTo": []}]})",
       "invalid type: unit value, expected tuple variant PathSegment::QuadTo"},
      {R"({"segments": [{"QuadTo": [[0, 0]]}]})",
       "invalid length 1, expected tuple variant PathSegment::QuadTo with 2 elements"},
      {R"({"segments": [{"CubicTo": [[0, 0], [1, 1]]}]})",
       "invalid length 2, expected tuple variant PathSegment::CubicTo with 3 elements"},
      {R"({"segments": [{"QuadTo": [[0, 0], [1, 1], [2, 2]]}]})",
       "invalid length 3, expected fewer elements in array"},
      {R"({"segments": [{"Close": 1}]})", "invalid type: integer `1`, expected unit"},
      {R"({"segments": [{"MoveTo": {"x": 1}}]})", "invalid type: map, expected struct Vec2"},
      {R"({"segments": [{"MoveTo": [1]}]})", "invalid length 1, expected struct Vec2"},
      {R"({"segments": [{"MoveTo": [1, 2, 3]}]})", "invalid length 3, expected fewer elements in array"},
      {R"({"segments": [{"LineTo": [1, null]}]})", "invalid type: unit value, expected f32"},
      {R"({"segments": [{"LineTo": ["1", 2]}]})", "invalid type: string \"1\", expected f32"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_error(c.text), c.message) << c.text;
}

TEST(PathJson, ErrorsFromTextCarryPosition) {
  auto r = read_json_text("{\"segments\": [\n  {\"MoveTo\": [1]}\n]}", path_from_json);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text().rfind("invalid length 1, expected struct Vec2 at line 2", 0), 0u)
      << r.error().text();
}

TEST(PathStackJson, RoundTripAndKeyOrder) {
  PathStack stack = PathStack::from_path(Path::rectangle(100, 50));
  stack.items.push_back({"Hole", Path{}, PathOperation::Subtract, false});

  JsonWriter w;
  write_path_stack_json(w, stack);
  EXPECT_EQ(w.text(),
            R"({"items":[{"name":"Path 1","path":{"segments":[{"MoveTo":[-50.0,-25.0]},{"LineTo":[50.0,-25.0]},)"
            R"({"LineTo":[50.0,25.0]},{"LineTo":[-50.0,25.0]},"Close"]},"operation":"Add","enabled":true},)"
            R"({"name":"Hole","path":{"segments":[]},"operation":"Subtract","enabled":false}]})");

  auto from_text = path_stack_from_json(path_json_parse(w.text()));
  ASSERT_TRUE(from_text) << from_text.error().message;
  EXPECT_EQ(*from_text, stack);
  auto from_tree = path_stack_from_json(path_stack_to_json(stack));
  ASSERT_TRUE(from_tree);
  EXPECT_EQ(*from_tree, stack);
}

TEST(PathStackJson, TreeWidensAndTextKeepsShortestF32) {
  const Path p{{PathSegment::move_to({0.1f, -0.0f})}};
  const Json tree = path_to_json(p);
  EXPECT_EQ(tree.dump(), R"({"segments":[{"MoveTo":[0.10000000149011612,-0.0]}]})");
  auto back = path_from_json(path_json_parse(tree.dump()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->segments[0].points[0].x, 0.1f);
  JsonWriter w;
  write_path_json(w, p);
  EXPECT_EQ(w.text(), R"({"segments":[{"MoveTo":[0.1,-0.0]}]})");
}

TEST(PathStackJson, NonFiniteCoordinateWritesNull) {
  const Path p{{PathSegment::line_to({std::numeric_limits<float>::infinity(), 1})}};
  EXPECT_EQ(path_to_json(p).dump(), R"({"segments":[{"LineTo":[null,1.0]}]})");
  JsonWriter w;
  write_path_json(w, p);
  EXPECT_EQ(w.text(), R"({"segments":[{"LineTo":[null,1.0]}]})");
}

TEST(PathStackJson, ItemDefaultsAliasAndArrayForm) {
  struct Case {
    const char* text;
    PathItem expected;
  };
  const Case cases[] = {
      {R"({"path": {"segments": []}})", {"", Path{}, PathOperation::Add, true}},
      {R"({"name": "A", "path": {"segments": []}, "mode": "Subtract"})",
       {"A", Path{}, PathOperation::Subtract, true}},
      {R"({"name": "A", "path": {"segments": []}, "color": [1, 2], "enabled": false})",
       {"A", Path{}, PathOperation::Add, false}},
      {R"(["A", {"segments": []}])", {"A", Path{}, PathOperation::Add, true}},
      {R"(["A", [[]], "Intersect", false])", {"A", Path{}, PathOperation::Intersect, false}},
      {R"({"path": {"segments": []}, "operation": {"Intersect": null}})",
       {"", Path{}, PathOperation::Intersect, true}},
  };
  for (const Case& c : cases) {
    auto item = path_item_from_json(path_json_parse(c.text));
    ASSERT_TRUE(item) << c.text << ": " << item.error().message;
    EXPECT_EQ(*item, c.expected) << c.text;
  }
  // The older spelling reads, but the writer emits "operation".
  auto aliased = path_item_from_json(path_json_parse(R"({"path": {"segments": []}, "mode": "Intersect"})"));
  ASSERT_TRUE(aliased);
  JsonWriter w;
  write_path_stack_json(w, PathStack{{*aliased}});
  EXPECT_NE(w.text().find(R"("operation":"Intersect")"), std::string::npos);
  EXPECT_EQ(w.text().find("mode"), std::string::npos);
}

TEST(PathStackJson, ErrorMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"true", "invalid type: boolean `true`, expected struct PathStack"},
      {"{}", "missing field `items`"},
      {"[]", "invalid length 0, expected struct PathStack with 1 element"},
      {"[[], 1]", "invalid length 2, expected fewer elements in array"},
      {R"({"items": "x"})", "invalid type: string \"x\", expected a sequence"},
      {R"({"items": [1]})", "invalid type: integer `1`, expected struct PathItem"},
      {R"({"items": [{"name": "A"}]})", "missing field `path`"},
      {R"({"items": [[]]})", "invalid length 1, expected struct PathItem with 4 elements"},
      {R"({"items": [["A"]]})", "invalid length 1, expected struct PathItem with 4 elements"},
      {R"({"items": [["A", [[]], "Add", true, 5]]})", "invalid length 5, expected fewer elements in array"},
      {R"({"items": [{"path": [[]], "operation": "Add", "mode": "Add"}]})", "duplicate field `operation`"},
      {R"({"items": [{"path": [[]], "name": 3}]})", "invalid type: integer `3`, expected a string"},
      {R"({"items": [{"path": [[]], "enabled": 1}]})", "invalid type: integer `1`, expected a boolean"},
      {R"({"items": [{"path": [[]], "operation": "Union"}]})",
       "unknown variant `Union`, expected one of `Add`, `Subtract`, `Intersect`"},
  };
  for (const Case& c : cases) EXPECT_EQ(stack_error(c.text), c.message) << c.text;
}

}  // namespace
}  // namespace quorble::core
