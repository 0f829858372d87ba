#include "core/property/vec3_property_json.h"

#include <cfloat>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/base/json_write.h"

namespace quorble::core {
namespace {

Json vec3_property_json_parse(std::string_view text) { return Json::parse(text); }

std::string vec3_property_json_tree_text(const Vec3Property& p) {
  auto tree = write_vec3_property(p);
  EXPECT_TRUE(tree);
  return tree ? json_to_text(*tree) : std::string();
}

std::string vec3_property_json_compact_text(const Vec3Property& p) {
  JsonWriter w(JsonStyle::Compact);
  write_vec3_property(w, p);
  return std::move(w).take();
}

Property<float> with_expression(float base, std::string expression) {
  Property<float> p(base);
  p.set_expression(std::move(expression));
  return p;
}

TEST(Vec3PropertyJsonWriteTest, WritesTracksOnlyWhereTheyCount) {
  Vec3Property plain(Vec3{1, 2, 3});

  Vec3Property split;
  split.restore_is_split(true);
  split.split_track(Axis::X) = Property<float>(5.0f);

  Vec3Property unsplit_tracks;
  unsplit_tracks.split_track(Axis::X) = Property<float>(5.0f);  // nothing to keep: left out
  unsplit_tracks.split_track(Axis::Y) = with_expression(1.0f, "");

  Vec3Property tangents;
  tangents.combined().add_keyframe(Vec3{0, 0, 0}, 1.0);
  ASSERT_TRUE(tangents.restore_spatial_tangents({{1.0, {1, 2, 3}, {4, 5, 6}}}));

  const struct {
    const Vec3Property* property;
    std::string_view tree;
    std::string_view text;
  } cases[] = {
      {&plain, R"({"combined":[1.0,2.0,3.0],"is_split":false})",
       R"({"combined":[1.0,2.0,3.0],"is_split":false})"},
      {&split, R"({"combined":[0.0,0.0,0.0],"is_split":true,"split_x":5.0,"split_y":null,"split_z":null})",
       R"({"combined":[0.0,0.0,0.0],"is_split":true,"split_x":5.0,"split_y":null,"split_z":null})"},
      {&unsplit_tracks, R"({"combined":[0.0,0.0,0.0],"is_split":false,"split_y":{"base":1.0,"expression":""}})",
       R"({"combined":[0.0,0.0,0.0],"is_split":false,"split_y":{"base":1.0,"expression":""}})"},
      {&tangents,
       R"({"combined":{"base":[0.0,0.0,0.0],"keyframes":[{"ease_in":[1.0,1.0],"ease_out":[0.0,0.0],"interpolation":"Linear","time":1.0,"value":[0.0,0.0,0.0]}]},)"
       R"("is_split":false,"spatial_tangents":[{"incoming":[1.0,2.0,3.0],"outgoing":[4.0,5.0,6.0],"time":1.0}]})",
       R"({"combined":{"base":[0.0,0.0,0.0],"keyframes":[{"time":1.0,"value":[0.0,0.0,0.0],"ease_in":[1.0,1.0],"ease_out":[0.0,0.0],"interpolation":"Linear"}]},)"
       R"("is_split":false,"spatial_tangents":[{"time":1.0,"incoming":[1.0,2.0,3.0],"outgoing":[4.0,5.0,6.0]}]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vec3_property_json_tree_text(*c.property), c.tree);
    EXPECT_EQ(vec3_property_json_compact_text(*c.property), c.text);
  }

  Json object = Json::object();
  ASSERT_TRUE(write_vec3_property_field(object, "position", plain));
  EXPECT_EQ(json_to_text(object), R"({"position":{"combined":[1.0,2.0,3.0],"is_split":false}})");
}

TEST(Vec3PropertyJsonTest, RoundTripThroughTreeAndPrettyText) {
  Vec3Property p(Vec3{1, 2, 3});
  p.combined().add_keyframe_full({0.0, Vec3{0.1f, 0.2f, 0.3f}, {0.3f, 0.7f}, {0.1f, 0.9f}, InterpolationType::Bezier});
  p.combined().add_keyframe(Vec3{4, 5, 6}, 2.0);
  p.combined().set_expression("wiggle(1, 2)");
  p.restore_is_split(true);
  p.split_track(Axis::Y) = with_expression(0.5f, "time");
  p.split_track(Axis::Z) = Property<float>(-1.0f);
  ASSERT_TRUE(p.restore_spatial_tangents({{0.0, {0.1f, 0, 0}, {0, 0.1f, 0}}, {2.0, {1, 1, 1}, {2, 2, 2}}}));

  auto tree = write_vec3_property(p);
  ASSERT_TRUE(tree);
  auto from_tree = read_vec3_property(vec3_property_json_parse(json_to_text(*tree, JsonStyle::Pretty)));
  ASSERT_TRUE(from_tree) << from_tree.error().message;
  EXPECT_EQ(*from_tree, p);

  JsonWriter w(JsonStyle::Pretty);
  write_vec3_property(w, p);
  auto from_text = read_vec3_property(vec3_property_json_parse(std::move(w).take()));
  ASSERT_TRUE(from_text) << from_text.error().message;
  EXPECT_EQ(*from_text, p);
}

TEST(Vec3PropertyJsonReadTest, PlainFormsNeverFail) {
  const struct {
    std::string_view json;
    Vec3 base;
  } cases[] = {
      {"[4, 5, 6]", {4, 5, 6}},
      {"[4, 5]", {4, 5, 0}},
      {R"([4, "a", 6, 7])", {4, 0, 6}},
      {"[]", {0, 0, 0}},
      {"[1e300, -1e300, 0]", {FLT_MAX, -FLT_MAX, 0}},  // saturates, never infinite
      {R"({"x": 1, "y": 2})", {1, 2, 0}},
      {R"({"is_split": true, "split_x": 5})", {0, 0, 0}},
      {"{}", {0, 0, 0}},
      {"null", {0, 0, 0}},
      {"true", {0, 0, 0}},
      {"7", {0, 0, 0}},
      {R"("abc")", {0, 0, 0}},
      {R"({"combined": null})", {0, 0, 0}},
      {R"({"combined": [1, 2, 3]})", {1, 2, 3}},
      {R"({"combined": {"x": 1, "y": 2, "z": 3}})", {1, 2, 3}},
      {R"({"combined": [1, 2]})", {1, 2, 0}},
      {R"({"combined": [1, 2, "3"]})", {1, 2, 3}},
      {R"({"combined": {"base": [1, 2, 3], "keyframes": []}})", {1, 2, 3}},
      {R"({"combined": {"base": [1, 2, 3], "keyframes": 5, "x": 7, "y": 8}})", {7, 8, 0}},
      {R"({"combined": [1e39, 0, 0]})", {FLT_MAX, 0, 0}},
  };
  for (const auto& c : cases) {
    auto p = read_vec3_property(vec3_property_json_parse(c.json));
    ASSERT_TRUE(p) << c.json << ": " << p.error().message;
    EXPECT_EQ(p->combined().base(), c.base) << c.json;
    EXPECT_TRUE(p->combined().keyframes().empty());
    EXPECT_FALSE(p->is_split()) << c.json;
    EXPECT_FALSE(p->split_track(Axis::X)) << c.json;
    EXPECT_EQ(p->combined().cached_segment(), -1);
  }

  auto expr = read_vec3_property(vec3_property_json_parse(R"({"combined": {"expression": "time"}, "split_x": null, "split_y": 0.5})"));
  ASSERT_TRUE(expr);
  EXPECT_EQ(expr->combined().expression(), "time");
  EXPECT_FALSE(expr->split_track(Axis::X));
  ASSERT_TRUE(expr->split_track(Axis::Y));
  EXPECT_EQ(expr->split_track(Axis::Y)->base(), 0.5f);
}

TEST(Vec3PropertyJsonReadTest, ObjectFormErrors) {
  const std::string property_failure = "failed to deserialize Property from JSON: ";
  const struct {
    std::string_view json;
    std::string message;
  } cases[] = {
      {R"({"combined": "abc"})", property_failure + R"(String("abc"))"},
      {R"({"combined": {"base": [1, 2, 3], "keyframes": 5}})",
       property_failure + R"(Object {"base": Array [Number(1), Number(2), Number(3)], "keyframes": Number(5)})"},
      {R"({"combined": [0, 0, 0], "is_split": null})", "invalid type: unit value, expected a boolean"},
      {R"({"combined": [0, 0, 0], "is_split": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"combined": [0, 0, 0], "split_z": "x"})", property_failure + R"(String("x"))"},
      {R"({"combined": [0, 0, 0], "spatial_tangents": null})", "invalid type: unit value, expected a sequence"},
      {R"({"combined": [0, 0, 0], "spatial_tangents": [[0, [1, 2, 3], [4, 5, 6]]]})",
       "invalid type: sequence, expected struct TimedSpatialTangent"},
      {R"({"combined": [0, 0, 0], "spatial_tangents": [{"incoming": [1, 2, 3]}]})", "missing field `time`"},
      {R"({"combined": [0, 0, 0], "spatial_tangents": [{"incoming": [1], "time": "1"}]})",
       R"(invalid type: string "1", expected f64)"},
      {R"({"combined": [0, 0, 0], "spatial_tangents": [{"time": 1, "incoming": [1, 2]}]})",
       "invalid length 2, expected struct Vec3 with 3 elements"},
      {R"({"combined": [0, 0, 0], "spatial_tangents": [{"time": 1, "outgoing": [1, 2, 3, 4]}]})",
       "invalid length 4, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    auto p = read_vec3_property(vec3_property_json_parse(c.json));
    ASSERT_FALSE(p) << c.json;
    EXPECT_EQ(p.error().message, c.message) << c.json;
  }
}

std::vector<double> tangent_times(const Vec3Property& p) {
  std::vector<double> out;
  for (const auto& t : p.spatial_tangents()) out.push_back(t.time);
  return out;
}

TEST(Vec3PropertyJsonReadTest, TangentsWithoutAKeyframeAreDropped) {
  const struct {
    std::string_view json;
    std::vector<double> kept;
  } cases[] = {
      {R"({"combined": {"keyframes": [[0, [0, 0, 0]], [1, [1, 1, 1]]]},
           "spatial_tangents": [{"time": 0.0000005}, {"time": 0.5}, {"time": 1}]})",
       {0.0000005, 1.0}},
      {R"({"combined": {"keyframes": [[0, [0, 0, 0]]]}, "spatial_tangents": [{"time": 0.000001}]})", {}},
      {R"({"combined": [0, 0, 0], "is_split": true, "split_x": {"keyframes": [[1, 2]]},
           "spatial_tangents": [{"time": 1}]})",
       {}},
      // A NaN written as null by an older file: the tangent is left out.
      {R"({"combined": {"keyframes": [[1, [0, 0, 0]]]}, "spatial_tangents": [{"time": null}, {"time": 1}]})",
       {1.0}},
  };
  for (const auto& c : cases) {
    auto p = read_vec3_property(vec3_property_json_parse(c.json));
    ASSERT_TRUE(p) << c.json << ": " << p.error().message;
    EXPECT_EQ(tangent_times(*p), c.kept) << c.json;
  }
  auto p = read_vec3_property(vec3_property_json_parse(R"({"combined": {"keyframes": [[1, [0, 0, 0]]]}, "spatial_tangents": [{"time": 1}]})"));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->spatial_tangents().size(), 1u);
  EXPECT_EQ(p->spatial_tangents()[0].incoming, (Vec3{0, 0, 0}));
  EXPECT_EQ(p->spatial_tangents()[0].outgoing, (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace quorble::core
