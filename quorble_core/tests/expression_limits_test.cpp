#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "core/property/address.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/evaluate_at.h"
#include "core/systems/property/expression/engine.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/script_eval.h"
#include "core/types/color.h"

namespace quorble::core::expression {
namespace {

// `seed`, then `step` `times` times, as one script.
std::string repeated(std::string_view seed, std::string_view step, int times) {
  std::string text(seed);
  for (int i = 0; i < times; ++i) {
    text += "; ";
    text += step;
  }
  return text;
}

// A call with the same argument `count` times.
std::string call(std::string_view name, std::string_view arg, int count) {
  std::string text(name);
  text += '(';
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += arg;
  }
  return text + ')';
}

// One shape layer whose opacity, position, paint, gradient centre and
// gradient start colour are keyframed, so a refused expression result shows
// as the keyframed value at 0.5 s.
class ExpressionLimitsTest : public ::testing::Test {
 protected:
  ExpressionLimitsTest() {
    comp.config.frame_rate = 30;
    comp.set_content(layer, Content::create_default(ContentKind::Shape));
    comp.ensure_transform_effect(layer);
    comp.access_float_property_by_name(layer, "opacity", [](Property<float>& p) {
      p.add_keyframe(0.2f, 0.0);
      p.add_keyframe(0.8f, 1.0);
    });
    comp.access_vec3_property_by_name(layer, "position", [](Vec3Property& p) {
      p.combined().add_keyframe(Vec3{10.0f, 20.0f, 0.0f}, 0.0);
      p.combined().add_keyframe(Vec3{30.0f, 40.0f, 6.0f}, 1.0);
    });
    comp.access_color_value_property_by_name(layer, "fill_color", [](Property<ColorValue>& p) {
      p.add_keyframe(ColorValue::make_solid(Color{0.2f, 0.4f, 0.6f, 1.0f}), 0.0);
      p.add_keyframe(ColorValue::make_solid(Color{0.4f, 0.6f, 0.8f, 1.0f}), 1.0);
    });
    comp.access_vec2_property_by_name(layer, "fill_gradient_center", [](Property<Vec2>& p) {
      p.add_keyframe(Vec2{-4.0f, 8.0f}, 0.0);
      p.add_keyframe(Vec2{4.0f, 16.0f}, 1.0);
    });
    comp.access_color_property_by_name(layer, "fill_gradient_start", [](Property<Color>& p) {
      p.add_keyframe(Color{0.0f, 0.0f, 0.0f, 1.0f}, 0.0);
      p.add_keyframe(Color{1.0f, 0.5f, 0.25f, 1.0f}, 1.0);
    });
  }

  // What the evaluation system gives the property at 0.5 s.
  template <class T>
  T evaluated(std::string_view name) const {
    const CompositionContext ctx(comp, 0.5);
    return Evaluable<T>::evaluate(ctx, {layer, require_property_address(layer, name, std::nullopt)}, 0.5);
  }

  // The scalar entry point's answer for the opacity.
  Result<float> scalar(std::string_view text) const {
    const CompositionContext ctx(comp, 0.0);
    return expression_language_engine().evaluate_with_base_value(text, ctx, layer, "opacity", 0.0, 0.5f);
  }

  const ScopedExpressionEngine installed{&expression_language_engine()};
  Composition comp;
  EntityId layer = comp.create_entity("L");
};

// Texts that would grow a value without end, nest without end or build
// values over and over: each ends in its error. (A failure to stop shows as
// a test that never ends or runs out of memory.)
TEST_F(ExpressionLimitsTest, GrowthNestingAndRepetitionEndInAnError) {
  // `+` joins lists of anything but numbers (numbers add element-wise).
  const std::string half_full = repeated("a = ['x']", "a = a + a", 15);  // 32768 texts
  struct Case {
    std::string text;
    std::string_view error;
  };
  const Case cases[] = {
      {repeated("a = ['x']", "a = a + a", 18), kValueTooLargeError},
      {repeated("a = [[1]]", "a = a + a", 26), kValueTooLargeError},
      {repeated("a = [1]", "a = [a, a]", 26), kValueTooLargeError},
      {repeated("a = {k: 1}", "a = {k: a, j: a}", 26), kValueTooLargeError},
      {repeated("s = 'ab'", "s = s + s", 26), kTextTooLongError},
      {repeated("s = '" + std::string(100, 's') + "'", "s = [s, s]", 26), kTextTooLongError},
      {repeated("s = '" + std::string(100, 's') + "'", "s = {k: s, j: s}", 26), kTextTooLongError},
      {repeated("a = [1]", "a = [a]", 300), kValueTooDeepError},
      {repeated("o = {a: 1}", "o.a = {a: o}", 300), kValueTooDeepError},
      {std::string(5000, '(') + "1" + std::string(5000, ')'), kNestingError},
      {"a = " + std::string(5000, '[') + "1" + std::string(5000, ']'), kNestingError},
      // Values near the limit copied statement after statement.
      {repeated(half_full, "b = a + a", 100), kBuiltTooMuchError},
      {repeated(half_full, "a[0] = 'y'", 200), kBuiltTooMuchError},
      // A built-in's call text is made of its argument values.
      {half_full + "; " + call("noise", "a", 20), kTextTooLongError},
  };
  for (const Case& c : cases) {
    const auto r = scalar(c.text);
    ASSERT_FALSE(r) << c.text.substr(0, 60) << " gave " << *r;
    EXPECT_EQ(r.error(), c.error) << c.text.substr(0, 60);
  }
}

// A parenthesised script that builds about 0.3 million parts, 0.13 million
// more per extra statement, and then gives `last`.
std::string building_run(int extra, std::string_view last = "0.25") {
  return "(" + repeated(repeated("a = ['x']", "a = a + a", 15), "b = a + a", extra) + "; " + std::string(last) +
         ")";
}

// The budget belongs to the evaluation of one property: the scripts of one
// expression share it, and a property read from a script has its own.
TEST_F(ExpressionLimitsTest, EachPropertysExpressionHasOneBudget) {
  const std::string three = building_run(5) + " + " + building_run(5) + " + " + building_run(5);
  const auto shared = scalar(three);
  ASSERT_FALSE(shared) << *shared;
  EXPECT_EQ(shared.error(), kBuiltTooMuchError);
  const auto alone = scalar(building_run(5));
  ASSERT_TRUE(alone) << alone.error();
  EXPECT_EQ(*alone, 0.25f);

  const EntityId read = comp.create_entity("Read");
  const EntityId reader = comp.create_entity("Reader");
  comp.ensure_transform_effect(read);
  comp.ensure_transform_effect(reader);
  comp.access_float_property_by_name(read, "opacity", [](Property<float>& p) { p.set_base(0.75f); });
  comp.set_expression(read, "opacity", building_run(5));
  // Both fit the budget alone, not together.
  comp.set_expression(reader, "opacity", building_run(9, "Layer(\"Read\").LayerTransform.opacity"));
  const CompositionContext ctx(comp, 0.0);
  EXPECT_EQ(Evaluable<float>::evaluate(ctx, {reader, require_property_address(reader, "opacity", std::nullopt)}, 0.0),
            0.25f);
}

TEST_F(ExpressionLimitsTest, ValuesWithinTheLimitsAreKept) {
  const auto sum = scalar(repeated("a = [[1]]", "a = a + a", 15) + "; a[32767][0] + a[0][0]");
  ASSERT_TRUE(sum) << sum.error();
  EXPECT_EQ(*sum, 2.0f);
  const auto repeated_reads = scalar(repeated("a = [1, 2, 3]", "b = a * 2", 10000) + "; b[2]");
  ASSERT_TRUE(repeated_reads) << repeated_reads.error();
  EXPECT_EQ(*repeated_reads, 6.0f);
}

TEST_F(ExpressionLimitsTest, TextConcatenationIsCappedByBytes) {
  const CompositionContext ctx(comp, 0.0);
  const std::string base(600'000, 'x');
  const auto once = expression_language_engine().evaluate_string("value + '!'", ctx, layer, 0.0, "text", base);
  ASSERT_TRUE(once) << once.error();
  EXPECT_EQ(once->size(), base.size() + 1);
  const auto doubled = expression_language_engine().evaluate_string("value + value + value + value", ctx, layer, 0.0, "text", base);
  ASSERT_FALSE(doubled);
  EXPECT_EQ(doubled.error(), kTextTooLongError);
}

// Each entry point refuses a result that is not finite in any component.
TEST_F(ExpressionLimitsTest, EveryEntryPointRefusesNonFiniteResults) {
  const ExpressionEngine& engine = expression_language_engine();
  const CompositionContext ctx(comp, 0.0);
  const std::string_view refused = "Expression produced a non-finite result";
  const auto scalar_result = engine.evaluate_with_base_value("1e39", ctx, layer, "opacity", 0.0, 0.5f);
  ASSERT_FALSE(scalar_result);
  EXPECT_EQ(scalar_result.error(), refused);
  const auto vec2 = engine.evaluate_vec2_with_base_value("posterizeTime(30, [1e39, 2])", ctx, layer, 0.0,
                                                         "fill_gradient_center", Vec2{1.0f, 1.0f});
  ASSERT_FALSE(vec2);
  EXPECT_EQ(vec2.error(), refused);
  for (std::string_view text : {"[1e39, 2, 3]", "posterizeTime(30, [1, 1e39, 3])", "p = value; p.z = 1e39; p"}) {
    const auto vec3 = engine.evaluate_vec3_with_base_value(text, ctx, layer, 0.0, "position", Vec3{1, 2, 3});
    ASSERT_FALSE(vec3) << text;
    EXPECT_EQ(vec3.error(), refused) << text;
  }
  // A paint takes no channel that is not finite: the base's stays.
  const ColorValue base = ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 1.0f});
  const auto paint = engine.evaluate_color_value_with_base_value(
      "{style: 'linear', start: [1e39, 0, 0, 1], end: [0, 0, 1e39, 1], angle: 1e39, length: 1e39}", ctx, layer,
      0.0, "fill_color", base);
  ASSERT_TRUE(paint) << paint.error();
  EXPECT_TRUE(Animatable<ColorValue>::is_finite(*paint));
}

// Through the evaluation system a refused result leaves the keyframed value
// (1e39 is no f32, 1e400 no f64), channel by channel where the property is
// evaluated by channels.
TEST_F(ExpressionLimitsTest, NonFiniteResultsKeepTheKeyframedValue) {
  const float opacity = evaluated<float>("opacity");
  const Vec3 position = evaluated<Vec3>("position");
  const Vec2 center = evaluated<Vec2>("fill_gradient_center");
  const Color start = evaluated<Color>("fill_gradient_start");
  const ColorValue fill = evaluated<ColorValue>("fill_color");
  ASSERT_FLOAT_EQ(opacity, 0.5f);
  ASSERT_EQ(position, (Vec3{20.0f, 30.0f, 3.0f}));
  ASSERT_EQ(center, (Vec2{0.0f, 12.0f}));
  for (std::string_view text : {"1e39", "value * 1e38 * 1e38", "x = 1e400; x", "[1e39, 2][0]"}) {
    comp.set_expression(layer, "opacity", text);
    EXPECT_EQ(evaluated<float>("opacity"), opacity) << text;
  }
  for (std::string_view text : {"[1e39, 2, 3]", "posterizeTime(30, [1e39, 2, 3])", "p = value; p.x = p.x * 1e38; p"}) {
    comp.set_expression(layer, "position", text);
    EXPECT_EQ(evaluated<Vec3>("position"), position) << text;
  }
  comp.set_expression(layer, "fill_gradient_center", "[1e39, 1e39]");
  EXPECT_EQ(evaluated<Vec2>("fill_gradient_center"), center);
  comp.set_expression(layer, "fill_gradient_center", "posterizeTime(30, [1e39, 2])");
  EXPECT_EQ(evaluated<Vec2>("fill_gradient_center"), (Vec2{center.x, 2.0f}));
  comp.set_expression(layer, "fill_gradient_start", "[1e39, 1e39, 1e39, 1e39]");
  EXPECT_EQ(evaluated<Color>("fill_gradient_start"), start);
  comp.set_expression(layer, "fill_color", "[1e39, 1e39, 1e39, 1e39]");
  EXPECT_EQ(evaluated<ColorValue>("fill_color").solid, fill.solid);
}

TEST_F(ExpressionLimitsTest, ALayerKeepsItsKeyframedPlaceWhenItsExpressionOverflows) {
  const CompositionContext before(comp, 0.5);
  const auto keyframed = evaluate_transform_at(before, layer, 0.5);
  ASSERT_TRUE(keyframed);
  comp.set_expression(layer, "position", "[1e39, 2, 3]");
  const CompositionContext after(comp, 0.5);
  const auto placed = evaluate_transform_at(after, layer, 0.5);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->position_x, keyframed->position_x);
  EXPECT_EQ(placed->position_y, keyframed->position_y);
}

}  // namespace
}  // namespace quorble::core::expression
