#include "core/types/shape_type.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/lua_value.h"
#include "core/types/shape.h"

namespace quorble::core {
namespace {

Json shape_type_parse(std::string_view text) {
  auto doc = parse_json(text);
  EXPECT_TRUE(doc.has_value()) << text;
  return doc ? *doc : Json();
}

TEST(ShapeTypeJson, WritesSortedTreeAndReadsBack) {
  struct Case {
    ShapeType shape;
    const char* text;
  };
  const Case cases[] = {
      {ShapeType::Rect{}, R"("Rect")"},
      {ShapeType::Circle{}, R"("Circle")"},
      {ShapeType::Star{5, 0.5f}, R"({"Star":{"inner_radius":0.5,"points":5}})"},
      {ShapeType::Polygon{4294967295u}, R"({"Polygon":{"points":4294967295}})"},
      {ShapeType::Custom{Path{{PathSegment::move_to({1, 2}), PathSegment::close()}}},
       R"({"Custom":{"segments":[{"MoveTo":[1.0,2.0]},"Close"]}})"},
  };
  for (const Case& c : cases) {
    const Json tree = shape_type_to_json(c.shape);
    EXPECT_EQ(tree.dump(), c.text);
    auto back = shape_type_from_json(tree);
    ASSERT_TRUE(back) << c.text << ": " << back.error().message;
    EXPECT_EQ(*back, c.shape) << c.text;
  }
}

TEST(ShapeTypeJson, NonFiniteInnerRadiusWritesNullThatDoesNotReadBack) {
  const Json tree = shape_type_to_json(ShapeType::Star{5, std::numeric_limits<float>::quiet_NaN()});
  EXPECT_EQ(tree.dump(), R"({"Star":{"inner_radius":null,"points":5}})");
  auto back = shape_type_from_json(tree);
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().message, "invalid type: unit value, expected f32");
}

TEST(ShapeTypeJson, LenientReads) {
  struct Case {
    const char* text;
    ShapeType expected;
  };
  const Case cases[] = {
      {R"({"Circle": null})", ShapeType::Circle{}},
      {R"({"Rect": null})", ShapeType::Rect{}},
      {R"({"Polygon": {"points": 6, "extra": 1}})", ShapeType::Polygon{6}},
      {R"({"Star": {"points": 7, "inner_radius": 1}})", ShapeType::Star{7, 1.0f}},
      {R"({"Custom": [[]]})", ShapeType::Custom{}},
  };
  for (const Case& c : cases) {
    auto s = shape_type_from_json(shape_type_parse(c.text));
    ASSERT_TRUE(s) << c.text << ": " << s.error().message;
    EXPECT_EQ(*s, c.expected) << c.text;
  }
}

TEST(ShapeTypeJson, ErrorMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"("circle")", "unknown variant `circle`, expected one of `Rect`, `Circle`, `Star`, `Polygon`, `Custom`"},
      {R"({"Square": null})", "unknown variant `Square`, expected one of `Rect`, `Circle`, `Star`, `Polygon`, `Custom`"},
      {"3", "invalid type: integer `3`, expected enum ShapeType"},
      {"null", "invalid type: unit value, expected enum ShapeType"},
      {"[\"Rect\"]", "invalid type: sequence, expected enum ShapeType"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"Rect": null, "Circle": null})", "invalid value: map, expected map with a single key"},
      {R"({"Rect": 0})", "invalid type: integer `0`, expected unit"},
      {R"("Star")", "invalid type: unit variant, expected struct variant"},
      {R"("Polygon")", "invalid type: unit variant, expected struct variant"},
      {R"("Custom")", "invalid type: unit variant, expected newtype variant"},
      {R"({"Polygon": {}})", "missing field `points`"},
      {R"({"Polygon": {"points": 3.0}})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"Polygon": {"points": -1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"Polygon": [6]})", "invalid type: sequence, expected struct variant ShapeType::Polygon"},
      {R"({"Star": {"points": 5}})", "missing field `inner_radius`"},
      {R"({"Star": {"inner_radius": 0.5}})", "missing field `points`"},
      {R"({"Star": 5})", "invalid type: integer `5`, expected struct variant ShapeType::Star"},
      {R"({"Custom": {}})", "missing field `segments`"},
  };
  for (const Case& c : cases) {
    auto s = shape_type_from_json(shape_type_parse(c.text));
    ASSERT_FALSE(s) << c.text;
    EXPECT_EQ(s.error().message, c.message) << c.text;
  }
}

TEST(ShapeTypeValue, FromLuaValueAcceptsOnlyUnitNames) {
  auto state = LuaState::create();
  ASSERT_TRUE(state);
  lua_State* L = state->get();
  using A = Animatable<ShapeType>;
  struct Case {
    const char* text;
    std::optional<ShapeType> expected;
  };
  const Case cases[] = {
      {"Rect", ShapeType::Rect{}},
      {"Circle", ShapeType::Circle{}},
      {"\\u0043ircle", ShapeType::Circle{}},  // JSON escapes are decoded
      {"Star", std::nullopt},
      {"Polygon", std::nullopt},
      {"Custom", std::nullopt},
      {"rect", std::nullopt},
      {" Rect", std::nullopt},
      {"Rect\"", std::nullopt},
  };
  for (const Case& c : cases) {
    lua_pushstring(L, c.text);
    EXPECT_EQ(A::from_lua_value(L, -1), c.expected) << c.text;
    lua_pop(L, 1);
  }
  lua_pushinteger(L, 1);
  EXPECT_FALSE(A::from_lua_value(L, -1));
  lua_newtable(L);
  EXPECT_FALSE(A::from_lua_value(L, -1));
  lua_pushlstring(L, "Re\xff", 3);  // not UTF-8
  EXPECT_FALSE(A::from_lua_value(L, -1));
  EXPECT_EQ(lua_gettop(L), 3);
}

TEST(ShapeTypeValue, LerpSwitchesAndCopies) {
  const ShapeType a = ShapeType::Polygon{3};
  const ShapeType b = ShapeType::Custom{Path::rectangle(2, 2)};
  using A = Animatable<ShapeType>;
  EXPECT_EQ(A::lerp(a, b, 0.4999f), a);
  EXPECT_EQ(A::lerp(a, b, 0.5f), b);
  EXPECT_EQ(A::lerp(a, b, std::numeric_limits<float>::quiet_NaN()), b);
  ShapeType copy = A::lerp(a, b, 1.0f);
  std::get<ShapeType::Custom>(copy.kind).path.segments.clear();
  EXPECT_EQ(std::get<ShapeType::Custom>(b.kind).path.segments.size(), 5u);
  EXPECT_FALSE(A::is_finite(ShapeType::Star{5, std::numeric_limits<float>::infinity()}));
}

TEST(ShapeTypeHash, ContentHashBytes) {
  // Rect feeds 8 bytes, Polygon 12, Star 16; Custom adds the path's content hash.
  Hasher rect;
  rect.write_u64(0);
  Hasher polygon;
  polygon.write_u64(3);
  polygon.write_u32(6);
  Hasher star;
  star.write_u64(2);
  star.write_u32(5);
  star.write_f32(0.5f);
  Hasher custom;
  custom.write_u64(4);
  hash_content(Path::rectangle(2, 2), custom);

  const std::pair<ShapeType, std::uint64_t> cases[] = {
      {ShapeType::Rect{}, rect.finish()},
      {ShapeType::Polygon{6}, polygon.finish()},
      {ShapeType::Star{5, 0.5f}, star.finish()},
      {ShapeType::Custom{Path::rectangle(2, 2)}, custom.finish()},
  };
  for (const auto& [shape, expected] : cases) {
    Hasher h;
    hash_content(shape, h);
    EXPECT_EQ(h.finish(), expected) << shape.variant_number();
  }
}

Shape base_shape() {
  Shape s;
  s.shape_type = ShapeType::Star{5, 0.4f};
  s.width = 100;
  s.height = 80;
  s.stroke_width = 2;
  s.trim_end = 1;
  s.fill_color = {1, 0, 0, 1};
  s.stroke_dash_length = 6;
  s.stroke_gap_length = 4;
  s.stroke_dash_offset = 1;
  return s;
}

TEST(ShapeGeometryHash, ChangesWithGeometryNotWithColour) {
  const std::uint64_t base = base_shape().compute_geometry_hash();
  struct Edit {
    const char* what;
    void (*apply)(Shape&);
    bool changes;
  };
  const Edit edits[] = {
      {"width", [](Shape& s) { s.width = 101; }, true},
      {"stroke width", [](Shape& s) { s.stroke_width = 3; }, true},
      {"trim", [](Shape& s) { s.trim_start = 0.1f; }, true},
      {"cap", [](Shape& s) { s.stroke_line_cap = StrokeLineCap::Round; }, true},
      {"join", [](Shape& s) { s.stroke_line_join = StrokeLineJoin::Bevel; }, true},
      {"kind", [](Shape& s) { s.shape_type = ShapeType::Star{6, 0.4f}; }, true},
      {"over fill", [](Shape& s) { s.stroke_over_fill = true; }, true},
      {"fill colour", [](Shape& s) { s.fill_color = {0, 1, 0, 1}; }, false},
      {"stroke colour", [](Shape& s) { s.stroke_color = {0, 0, 1, 0.5f}; }, false},
      {"offset +1 period", [](Shape& s) { s.stroke_dash_offset = 11; }, false},
      {"offset -1 period", [](Shape& s) { s.stroke_dash_offset = -9; }, false},
      {"offset", [](Shape& s) { s.stroke_dash_offset = 2; }, true},
  };
  for (const Edit& e : edits) {
    Shape s = base_shape();
    e.apply(s);
    EXPECT_EQ(s.compute_geometry_hash() != base, e.changes) << e.what;
  }
}

TEST(ShapeGeometryHash, ZeroPeriodKeepsOffsetAndCustomPathHasNoCount) {
  Shape a = base_shape();
  a.stroke_dash_length = 0;
  a.stroke_gap_length = 0;
  Shape b = a;
  b.stroke_dash_offset = 11;
  EXPECT_NE(a.compute_geometry_hash(), b.compute_geometry_hash());

  Shape c;
  c.shape_type = ShapeType::Custom{Path{{PathSegment::move_to({1, 2}), PathSegment::close()}}};
  Hasher h;
  h.write_f32(0);
  h.write_f32(0);
  h.write_u64(4);
  h.write_u8(0);
  h.write_f32(1);
  h.write_f32(2);
  h.write_u8(4);
  for (int i = 0; i < 3; ++i) h.write_f32(0);
  h.write_u8(0);
  h.write_u8(0);
  for (int i = 0; i < 4; ++i) h.write_f32(0);
  h.write_u8(0);
  for (int i = 0; i < 3; ++i) h.write_f32(0);
  EXPECT_EQ(c.compute_geometry_hash(), h.finish());
}

}  // namespace
}  // namespace quorble::core
