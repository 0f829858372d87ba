#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/expression/color_ref.h"
#include "core/systems/property/expression/engine.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core::expression {
namespace {

// A (a shape, position (1, 2, 3), opacity 0.5 at 1 s rising to 1 at 2 s)
// and B (a text layer) at 30 frames a second.
class ExpressionTypedTest : public ::testing::Test {
 protected:
  ExpressionTypedTest() {
    comp.config.frame_rate = 30;
    comp.set_content(a, Content::create_default(ContentKind::Shape));
    comp.access_vec3_property_by_name(a, "position", [](Vec3Property& p) {
      p.combined().set_base(Vec3{1.0f, 2.0f, 3.0f});
    });
    comp.access_float_property_by_name(a, "opacity", [](Property<float>& p) {
      p.add_keyframe(0.5f, 1.0);
      p.add_keyframe(1.0f, 2.0);
    });
    comp.set_content(b, Content::create_default(ContentKind::Text));
    comp.access_string_property_by_name(b, "text", [](Property<std::string>& p) { p.set_base("Title"); });
  }

  const core::ExpressionEngine& engine = expression_language_engine();
  Composition comp;
  EntityId a = comp.create_entity("A");
  EntityId b = comp.create_entity("B");
};

TEST_F(ExpressionTypedTest, TwoComponentVectors) {
  const CompositionContext ctx(comp, 0.0);
  const Vec2 base{3.0f, 4.0f};
  const struct {
    const char* text;
    Vec2 expected;
  } cases[] = {
      {"value * 2", {6.0f, 8.0f}},
      {"[10, 20]", {10.0f, 20.0f}},  // per channel: each channel takes its own element
      {"Layer(\"A\").LayerTransform.opacity.valueAtTime(2)", {1.0f, 1.0f}},
      {"  Layer(\"A\").LayerTransform.opacity", {0.5f, 0.5f}},
      {"posterizeTime(10, value)", {0.0f, 0.0f}},
      {"1 / 0", {3.0f, 4.0f}},
  };
  for (const auto& x : cases) {
    const auto v = engine.evaluate_vec2_with_base_value(x.text, ctx, b, 0.0, "emitter", base);
    ASSERT_TRUE(v) << x.text << ": " << v.error();
    EXPECT_EQ(v->x, x.expected.x) << x.text;
    EXPECT_EQ(v->y, x.expected.y) << x.text;
  }
  const auto bad = engine.evaluate_vec2_with_base_value("Layer(\"A\").x.valueAtTime(1 / 0)", ctx, b, 0.0,
                                                        "emitter", base);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Division by zero");
  const auto empty = engine.evaluate_vec2_with_base_value("Layer(\"A\")", ctx, b, 0.0, "emitter", base);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "Empty property name");
}

TEST_F(ExpressionTypedTest, ThreeComponentVectors) {
  const CompositionContext ctx(comp, 0.0);
  const Vec3 base{1.0f, 2.0f, 3.0f};
  const struct {
    const char* text;
    Vec3 expected;
  } cases[] = {
      {"[4, 5, 6]", {4.0f, 5.0f, 6.0f}},
      {"[4, 5]", {4.0f, 5.0f, 3.0f}},
      {"{y: 9}", {1.0f, 9.0f, 3.0f}},
      {"v = value; v.z = 7; v", {1.0f, 2.0f, 7.0f}},
      {"[1, 2] * 2", {1.0f, 2.0f, 3.0f}},  // no script: the base value, no error
      {"Layer(\"A\").LayerTransform.position", {1.0f, 2.0f, 3.0f}},
      {"Layer(\"A\").LayerTransform.position.valueAtTime(0)", {1.0f, 2.0f, 3.0f}},
      {"posterizeTime(10, value)", {1.0f, 2.0f, 3.0f}},
  };
  for (const auto& x : cases) {
    const auto v = engine.evaluate_vec3_with_base_value(x.text, ctx, a, 0.0, "position", base);
    ASSERT_TRUE(v) << x.text << ": " << v.error();
    EXPECT_EQ(v->x, x.expected.x) << x.text;
    EXPECT_EQ(v->y, x.expected.y) << x.text;
    EXPECT_EQ(v->z, x.expected.z) << x.text;
  }
  const struct {
    const char* text;
    const char* error;
  } errors[] = {
      {"5", "Vec3 property 'position' requires a vector expression like [x, y, z] or a Vec3 property reference, "
            "got scalar"},
      {"a = 1; a", "Vec3 property 'position' requires a vector expression like [x, y, z], got scalar"},
      {"Layer(\"A\").opacity",
       "Layer reference must use an explicit component path (e.g. Layer(\"name\").LayerTransform.position), not "
       "bare 'opacity'"},
  };
  for (const auto& e : errors) {
    const auto v = engine.evaluate_vec3_with_base_value(e.text, ctx, a, 0.0, "position", base);
    ASSERT_FALSE(v) << e.text;
    EXPECT_EQ(v.error(), e.error) << e.text;
  }
}

TEST_F(ExpressionTypedTest, ColourValuesFromArraysAndPaintObjects) {
  const CompositionContext ctx(comp, 0.0);
  const ColorValue base = ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 0.4f});
  auto eval = [&](std::string_view text, const ColorValue& from) {
    return engine.evaluate_color_value_with_base_value(text, ctx, a, 0.0, "fill_color", from);
  };
  const auto rgb = eval("[1, 0, 0]", base);
  ASSERT_TRUE(rgb) << rgb.error();
  EXPECT_EQ(*rgb, ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 0.4f}));
  const auto object = eval("{r: 0, g: 1, b: 0}", base);
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->solid, (Color{0.0f, 1.0f, 0.0f, 0.4f}));

  const struct {
    const char* text;
    bool ok;
    const char* error;
  } cases[] = {
      {"{style: 1}", true, ""},
      {"{style: 'Linear'}", true, ""},
      {"{style: 1.0}", false, "ColorValue.style must be solid, linear, or radial"},
      {"{style: 3}", false, "ColorValue.style must be solid, linear, or radial"},
      {"[1, 0]", false, "ColorValue color fields require [r, g, b, a] or {r, g, b, a}"},
      {"a = 1; a", false, "ColorValue expression did not return a paint object"},
      {"{stops: [1, 2]}", false, "ColorValue.stops entries require {position, color}"},
      {"{stops: [{position: 0}, {position: 1}]}", false, "ColorValue.stops entries require color"},
      {"{center: 5}", false, "ColorValue.center requires [x, y] or {x, y}"},
      {"value * 2", false, "ColorValue property 'fill_color' requires an RGBA array or paint object"},
  };
  for (const auto& x : cases) {
    const auto v = eval(x.text, base);
    EXPECT_EQ(v.has_value(), x.ok) << x.text;
    if (!v && !x.ok) {
      EXPECT_EQ(v.error(), x.error) << x.text;
    }
  }
  EXPECT_EQ(eval("{style: 1}", base)->style, ColorStyle::Linear);

  const auto blend = eval("{radius: 50, blend: 150}", base);
  ASSERT_TRUE(blend);
  EXPECT_EQ(blend->gradient_radius, 100.0f);

  // The base value's own paint object leaves it as it was.
  const auto same = eval("p = value; p", base);
  ASSERT_TRUE(same) << same.error();
  EXPECT_EQ(*same, base);
}

TEST_F(ExpressionTypedTest, ColourResultsStayFiniteAndWithinTwentyStops) {
  const CompositionContext ctx(comp, 0.0);
  ColorValue base = ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 1.0f});
  base.style = ColorStyle::Linear;
  std::string stops = "{style: 'linear', stops: [";
  for (int i = 0; i < 30; ++i) {
    if (i > 0) stops += ", ";
    stops += "{position: " + std::to_string(i / 29.0) + ", color: [1, 1, 1]}";
  }
  stops += "]}";
  const auto many = engine.evaluate_color_value_with_base_value(stops, ctx, a, 0.0, "fill_color", base);
  ASSERT_TRUE(many) << many.error();
  EXPECT_EQ(many->gradient_stop_count, 20u);

  const auto huge = engine.evaluate_color_value_with_base_value(
      "{solid: [1e300, 1e999, 0.5], angle: 1e300, center: [1e300, 2], x1: 1e300}", ctx, a, 0.0, "fill_color",
      base);
  ASSERT_TRUE(huge) << huge.error();
  EXPECT_EQ(huge->solid, (Color{0.1f, 0.2f, 0.5f, 1.0f}));
  EXPECT_TRUE(std::isfinite(huge->gradient_angle));
  EXPECT_TRUE(std::isfinite(huge->gradient_center.x));
  EXPECT_TRUE(std::isfinite(huge->gradient_point_start.x));
}

TEST_F(ExpressionTypedTest, PaintObjectRoundTrip) {
  ColorValue v = ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f});
  v.style = ColorStyle::Radial;
  v.gradient_start = Color{1.0f, 0.0f, 0.0f, 1.0f};
  v.gradient_end = Color{0.0f, 0.0f, 1.0f, 1.0f};
  const Json json = color_value_to_json(v);
  EXPECT_EQ(json["style"], "radial");
  ASSERT_EQ(json["stops"].size(), 2u);
  EXPECT_EQ(json["stops"][1]["id"], 2);
  EXPECT_EQ(json["stops"][1]["position"], 1.0);
  const auto back = json_value_to_color_value(json, v);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
}

TEST_F(ExpressionTypedTest, TextExpressions) {
  const CompositionContext ctx(comp, 1.5);
  const struct {
    const char* text;
    const char* expected;
    double time = 1.5;
  } cases[] = {
      {"\"Hello \" + \"World\"", "Hello World"},
      {"'It\\'s'", "It's"},
      {"\"a+b\"", "a+b"},
      {"\"C:\\\\temp\"", "C:\\temp"},
      {"\"say \"hi\"\"", "say \"hi\""},
      {"value + \"px\"", "12px"},
      {"value", "12"},
      {"\"Frame \" + time", "Frame 1.5"},
      {"\"Frame \" + time", "Frame 2", 2.0},
      {"1 + 2", "12"},
      {"2 * 1.5", "3"},
      {"10 / 4", "2.5"},
      {"value * 2", "0"},
      {"(1 + 2)", "12"},
      {"(2)*(3)", "6"},
      {"[1, 2]", "[1,2]"},
      {"x = 'a'; x + 'b'", "ab"},
      {"Layer(\"B\").text", "Title"},
      {"\"!\" + Layer(\"B\").name", "!B"},
      // A layer reference reads only its path: what follows is not added.
      {"Layer(\"B\").name + \"!\"", "B"},
      {"Content.text", "Title"},
  };
  for (const auto& x : cases) {
    const CompositionContext at(comp, x.time);
    const auto r = engine.evaluate_string(x.text, at, b, x.time, "text", "12");
    ASSERT_TRUE(r) << x.text << ": " << r.error();
    EXPECT_EQ(*r, x.expected) << x.text;
  }
  for (const char* text : {"", "()", "+5"}) {
    const auto r = engine.evaluate_string(text, ctx, b, 1.5, "text", "12");
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), "Empty expression") << text;
  }
}

}  // namespace
}  // namespace quorble::core::expression
