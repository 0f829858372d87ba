#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/expression/engine.h"
#include "core/types/vec.h"

namespace quorble::core::expression {
namespace {

// Three layers at 30 frames a second, in the order C (top), B, A. A's
// opacity runs linearly from 0 at 1 s to 10 at 3 s; B holds a shape.
class ExpressionEvalTest : public ::testing::Test {
 protected:
  ExpressionEvalTest() {
    comp.config.frame_rate = 30;
    comp.access_float_property_by_name(a, "opacity", [](Property<float>& p) {
      p.add_keyframe(0.0f, 1.0);
      p.add_keyframe(10.0f, 3.0);
    });
    comp.access_vec3_property_by_name(a, "position", [](Vec3Property& p) {
      p.combined().set_base(Vec3{100.0f, 200.0f, 0.0f});
    });
    comp.access_float_property_by_name(b, "opacity", [](Property<float>& p) { p.set_base(0.25f); });
    comp.set_content(b, Content::create_default(ContentKind::Shape));
    comp.access_float_property_by_name(c, "opacity", [](Property<float>& p) { p.set_base(0.5f); });
  }

  using Outcome = std::variant<float, std::string>;

  Outcome eval(std::string_view text, EntityId layer, std::string_view name, double time, float value) const {
    const CompositionContext ctx(comp, time);
    const auto r = ExpressionEngine{}.evaluate_with_base_value(text, ctx, layer, name, time, value);
    if (r) return *r;
    return r.error();
  }

  struct Case {
    const char* text;
    Outcome expected;
    const char* name = "opacity";
    double time = 0.0;
    float value = 5.0f;
  };

  void check(const Case& c, EntityId layer) const {
    const Outcome got = eval(c.text, layer, c.name, c.time, c.value);
    if (const auto* f = std::get_if<float>(&c.expected)) {
      ASSERT_TRUE(std::holds_alternative<float>(got)) << c.text << " gave " << std::get<std::string>(got);
      EXPECT_EQ(std::get<float>(got), *f) << c.text;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(got)) << c.text << " gave " << std::get<float>(got);
      EXPECT_EQ(std::get<std::string>(got), std::get<std::string>(c.expected)) << c.text;
    }
  }

  Composition comp;
  EntityId a = comp.create_entity("A");
  EntityId b = comp.create_entity("B");
  EntityId c = comp.create_entity("C");
};

TEST_F(ExpressionEvalTest, ArithmeticAndItsErrors) {
  const Case cases[] = {
      {"1 + 2 * 3", 7.0f},
      {"value * 2", 10.0f},
      {"value * -1", -5.0f},
      {"2 * -3", -6.0f},
      {"2+1e-3", 2.001f},
      {"-time", -1.5f, "opacity", 1.5},
      {"time * 2", 3.0f, "opacity", 1.5},
      {"PI", 3.1415927f},
      {"Math.E", 2.7182817f},
      {"10 / 0", std::string("Division by zero")},
      {"10 % 0.0000001", std::string("Modulo by zero")},
      {"1 / 0.000001", 1000000.0f},
      {"-7 % 3", -1.0f},
      {"", std::string("Empty expression")},
      {"()", std::string("Empty expression")},
      {"opacity", 5.0f},
      {"(a)(b)", std::string("Unknown expression: (a)(b)")},
      {"opacty", std::string("Unknown expression: opacty")},
      {"1e30 * 1e30", std::string("Expression produced a non-finite result")},
  };
  for (const Case& x : cases) check(x, a);
}

TEST_F(ExpressionEvalTest, PureMathFunctions) {
  const Case cases[] = {
      {"sin()", std::string("sin requires 1 argument")},
      {"pow(2)", std::string("pow requires 2 arguments")},
      {"max(1)", std::string("max requires at least 2 arguments")},
      {"min(3, 1, 2)", 1.0f},
      {"max(1, , 2)", 2.0f},
      {"round(2.5)", 3.0f},
      {"round(-2.5)", -3.0f},
      {"fract(-1.25)", -0.25f},
      {"sign(-0)", 0.0f},
      {"step(1, 1)", 1.0f},
      {"step(1, 0.999)", 0.0f},
      {"clamp(5, 0, 1)", 1.0f},
      {"clamp(0.5, 1, 0)", std::string("clamp requires finite bounds with min <= max")},
      {"clamp(NaN, 0, 1)", std::string("clamp produced a non-finite result")},
      {"smoothstep(0, 0, 1)", std::string("smoothstep requires different edge values")},
      {"smoothstep(0, 1, 0.5)", 0.5f},
      {"smoothstep(1, 0, 0.25)", 0.84375f},
      {"linear(5, 0, 0, 10, 20)", 10.0f},
      {"linear(0.5, 0, 1, 10, 20)", 15.0f},
      {"lerp(0, 10, 2)", 10.0f},
      {"log(0)", std::string("log produced a non-finite result")},
      {"pow(0, -1)", std::string("pow produced a non-finite result")},
      {"exp(100)", std::string("exp produced a non-finite result")},
      {"acos(2)", std::string("acos produced a non-finite result")},
      {"sqrt(-1)", std::string("sqrt produced a non-finite result")},
      {"degreesToRadians(180)", 3.1415927f},
      {"Sin(0)", std::string("Unknown expression: Sin(0)")},
      {"hypot(3, 4) + atan2(0, 1)", 5.0f},
      {"sin(1/0)", std::string("Division by zero")},
  };
  for (const Case& x : cases) check(x, a);
}

TEST_F(ExpressionEvalTest, LayerReferences) {
  const Case cases[] = {
      {"Layer(\"A\").LayerTransform.opacity", 5.0f, "opacity", 2.0},
      {"Layer('A').LayerTransform.opacity * 2", 10.0f, "opacity", 2.0},
      {"Layer( \"A\" ) . LayerTransform.opacity", 5.0f, "opacity", 2.0},
      {"LayerIndex(1).LayerTransform.opacity", 0.5f},
      {"LayerIndex(+1).LayerTransform.opacity", 0.25f},
      {"LayerIndex(-0).LayerTransform.opacity", 0.5f},
      {"LayerIndex(0).opacity", std::string("LayerIndex: index 0 out of range")},
      {"LayerIndex(4).opacity", std::string("LayerIndex: index 4 out of range")},
      {"LayerIndex(-1).opacity", std::string("LayerIndex: relative offset -1 is out of range")},
      {"LayerIndex(1).opacity",
       std::string("Layer reference must use an explicit component path (e.g. "
                   "Layer(\"name\").LayerTransform.opacity or Layer(\"name\").Content.width), not bare 'opacity'")},
      {"Layer(\"Missing\").opacity", std::string("Layer 'Missing' not found")},
      {"Layer (\"A\").x", std::string("Unknown expression: Layer (\"A\").x")},
      {"Layer(\"A\")", std::string("Empty property name")},
      {"Layer(\"A\").LayerTransform.nothing",
       std::string("Unknown property 'LayerTransform.nothing' (use explicit component paths like "
                   "LayerTransform.opacity)")},
      {"Layer(A).x", std::string("Layer: argument must be a quoted string")},
      {"Layer(\"A).x", std::string("Missing closing quote")},
      {"Layer(\"A\" x", std::string("Missing ')'")},
      {"Layer(\"A\")x", std::string("Unexpected token after Layer(...)")},
      {"LayerIndex( - 1).x", std::string("LayerIndex: '- 1' is not a valid integer")},
      {"LayerIndex().x", std::string("LayerIndex: '' is not a valid integer")},
      {"Layer(\"A\").LayerTransform.position", std::string("Vector3 型はスカラープロパティに直接使用できません。"
                                                           "'LayerTransform.position' に .x / .y / .z でチャンネルを指定してください")},
      {"Layer(\"A\").LayerTransform.position", 200.0f, "position.y"},
      {"Layer(\"A\").LayerTransform.position.x", 100.0f},
  };
  for (const Case& x : cases) check(x, c);
}

TEST_F(ExpressionEvalTest, TheSameNameOnTwoLayersPrefersTheActiveOne) {
  LayerMetadata meta = *comp.get_layer(b);
  meta.name = "A";
  meta.visible = false;
  ASSERT_TRUE(comp.set_layer(b, meta));
  // B (hidden) stands above A in the order; the visible A wins.
  check({"Layer(\"A\").LayerTransform.opacity", 5.0f, "opacity", 2.0}, c);
}

TEST_F(ExpressionEvalTest, PropertyReferencesOnTheOwnLayer) {
  const Case cases[] = {
      {"opacity", 7.0f, "opacity", 2.0, 7.0f},
      {"LayerTransform.opacity * 1", 5.0f, "rotation", 2.0},
      {"position_x + position.y", 300.0f, "rotation"},
      {"anchor_point", 0.0f, "position.x"},
      {"opacty", std::string("Unknown expression: opacty")},
  };
  for (const Case& x : cases) check(x, a);
}

TEST_F(ExpressionEvalTest, ValuesAtOtherTimes) {
  const Case cases[] = {
      {"valueAtTime(2)", 5.0f},
      {"value_at(time - 1)", 5.0f, "opacity", 3.0},
      // Snapped to the 30 fps grid: 1.51 s reads 1.5 s.
      {"valueAtTime(1.51)", 2.5f},
      {"valueAtTime()", std::string("valueAtTime requires 1 argument (time)")},
      {"value_at(1, 2)", std::string("value_at requires 1 argument (time)")},
      {"value.valueAtTime(3) + 1", 11.0f},
      {"(time * 2).valueAtTime(4)", 8.0f},
      {".valueAtTime(1)", std::string("valueAtTime requires a property before '.'")},
  };
  for (const Case& x : cases) check(x, a);
}

TEST_F(ExpressionEvalTest, NoiseWiggleAndRandom) {
  EXPECT_EQ(perlin_noise(1, 1.0f), -0.99189126f);
  EXPECT_EQ(perlin_noise(1, 2.0f), 0.76922196f);
  EXPECT_EQ(perlin_noise(1, 0.5f), 0.0040543675f);
  EXPECT_EQ(perlin_noise(3, 0.5f), -0.17119186f);
  EXPECT_TRUE(std::isnan(perlin_noise(0, 0.5f)));
  const Case cases[] = {
      {"noise(0)", 1.0f},
      {"noise()", std::string("Empty expression")},
      {"noise (0)", std::string("Unknown expression: noise (0)")},
      {"wiggle(2)", std::string("wiggle requires at least 2 arguments (freq, amp)")},
      {"wiggle(2, )", std::string("wiggle requires at least 2 arguments (freq, amp)")},
      {"wiggle(2, 0)", 5.0f},
      {"random(5)", std::string("random requires 0 or 2 arguments")},
      {"random(1, 2, 3)", std::string("random requires 0 or 2 arguments")},
      {"random(3, 3)", 3.0f},
  };
  for (const Case& x : cases) check(x, a);

  const auto r = std::get<float>(eval("random()", a, "opacity", 0.0, 0.0f));
  EXPECT_GE(r, 0.0f);
  EXPECT_LT(r, 1.0f);
  EXPECT_EQ(std::get<float>(eval("random( )", a, "opacity", 0.0, 0.0f)), r);
  // Names of one byte length on one layer share their random value.
  EXPECT_EQ(std::get<float>(eval("random()", a, "rotati", 0.0, 0.0f)), std::get<float>(eval("random()", a, "opacit", 0.0, 0.0f)));
  EXPECT_EQ(std::get<float>(eval("wiggle(1, 10, 0.5)", a, "opacity", 0.7, 0.0f)),
            std::get<float>(eval("wiggle(1, 10)", a, "opacity", 0.7, 0.0f)));
  EXPECT_EQ(std::get<float>(eval("wiggle(1, 10, 3.9)", a, "opacity", 0.7, 0.0f)),
            std::get<float>(eval("wiggle(1, 10, 3)", a, "opacity", 0.7, 0.0f)));
  // The octave count is capped, so a huge one costs no more than the cap.
  EXPECT_EQ(std::get<float>(eval("wiggle(1, 1, 4e9)", a, "opacity", 0.7, 0.0f)),
            std::get<float>(eval("wiggle(1, 1, 16)", a, "opacity", 0.7, 0.0f)));
}

TEST_F(ExpressionEvalTest, LoopsRepeatTheKeyframedStretch) {
  const Case cases[] = {
      {"loopOut()", 2.5f, "opacity", 3.5},
      {"loopOut('cycle')", 2.5f, "opacity", 3.5},
      {"loopOut(offset)", 2.5f, "opacity", 3.5},
      {"loopOut(\"pingpong\")", 7.5f, "opacity", 3.5},
      {"loopOut(pingpong)", 2.5f, "opacity", 5.5},
      {"loopout()", 2.5f, "opacity", 3.5},
      {"loopOut()", 5.0f, "opacity", 3.0},
      {"loopIn()", 5.0f, "opacity", 1.0},
      {"loopIn()", 7.5f, "opacity", 0.5},
      {"loopOut()", 5.0f, "rotation", 4.0},
  };
  for (const Case& x : cases) check(x, a);
}

TEST_F(ExpressionEvalTest, CircularStackIsRefused) {
  const CompositionContext ctx(comp, 0.0);
  const std::vector<ExpressionStackEntry> stack = {{a, "opacity"}, {b, "scale"}};
  const auto r = ExpressionEngine{}.evaluate_with_stack("1", ctx, a, "opacity", 0.0, 0.0f, stack);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Circular reference detected: opacity -> scale -> ... -> opacity");
  EXPECT_EQ(ExpressionEngine{}.evaluate_with_stack("1", ctx, c, "opacity", 0.0, 0.0f, stack), 1.0f);
}

TEST_F(ExpressionEvalTest, DeepNestingEndsInAnErrorNotACrash) {
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(std::get<std::string>(eval(deep, a, "opacity", 0.0, 0.0f)), "Expression is nested too deeply");
  std::string chain = "1";
  for (int i = 0; i < 20000; ++i) chain += "+1";
  EXPECT_EQ(std::get<std::string>(eval(chain, a, "opacity", 0.0, 0.0f)), "Expression is nested too deeply");
  std::string calls;
  for (int i = 0; i < 5000; ++i) calls += "abs(";
  calls += "1" + std::string(5000, ')');
  EXPECT_EQ(std::get<std::string>(eval(calls, a, "opacity", 0.0, 0.0f)), "Expression is nested too deeply");
  // Nesting well inside the limit still evaluates.
  EXPECT_EQ(std::get<float>(eval(std::string(100, '(') + "2" + std::string(100, ')'), a, "opacity", 0.0, 0.0f)),
            2.0f);
}

}  // namespace
}  // namespace quorble::core::expression
