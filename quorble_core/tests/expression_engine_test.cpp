#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/expression/engine.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core::expression {
namespace {

// The engine as the evaluation system holds it: through the interface.
class ExpressionEngineTest : public ::testing::Test {
 protected:
  ExpressionEngineTest() {
    comp.config.frame_rate = 30;
    comp.access_vec3_property_by_name(a, "position", [](Vec3Property& p) {
      p.combined().set_base(Vec3{1.0f, 2.0f, 3.0f});
    });
    comp.set_content(a, Content::create_default(ContentKind::Shape));
  }

  const core::ExpressionEngine& engine = expression_language_engine();
  Composition comp;
  EntityId a = comp.create_entity("A");
  EntityId b = comp.create_entity("B");
};

TEST_F(ExpressionEngineTest, InstallsAsTheProcessEngine) {
  const ScopedExpressionEngine scope(&engine);
  EXPECT_EQ(installed_expression_engine(), &engine);
}

TEST_F(ExpressionEngineTest, VectorsEvaluateChannelByChannel) {
  const CompositionContext ctx(comp, 0.0);
  const auto v = engine.evaluate_vec2_with_base_value("value * 2", ctx, b, 0.0, "emitter", Vec2{3.0f, 4.0f});
  ASSERT_TRUE(v);
  EXPECT_EQ(v->x, 6.0f);
  EXPECT_EQ(v->y, 8.0f);
  // A channel that fails keeps its base component.
  const auto kept = engine.evaluate_vec2_with_base_value("1 / 0", ctx, b, 0.0, "emitter_x", Vec2{3.0f, 4.0f});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->x, 3.0f);
  EXPECT_EQ(kept->y, 4.0f);

  const auto p = engine.evaluate_vec3_with_base_value("Layer(\"A\").LayerTransform.position", ctx, b, 0.0,
                                                      "position", Vec3{});
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->x, 1.0f);
  EXPECT_EQ(p->y, 2.0f);
  EXPECT_EQ(p->z, 3.0f);
  const auto channel = engine.evaluate_vec3_with_base_value("Layer(\"A\").LayerTransform.position.x", ctx, b, 0.0,
                                                            "position", Vec3{});
  ASSERT_FALSE(channel);
  EXPECT_EQ(channel.error(),
            "Vec3 expression requires a Vec3 property reference like Layer(\"Name\").LayerTransform.position, "
            "got 'LayerTransform.position.x'");
  const auto scalar = engine.evaluate_vec3_with_base_value("5", ctx, b, 0.0, "scale", Vec3{});
  ASSERT_FALSE(scalar);
  EXPECT_EQ(scalar.error(),
            "Vec3 property 'scale' requires a vector expression like [x, y, z] or a Vec3 property reference, got "
            "scalar");
}

TEST_F(ExpressionEngineTest, ColoursAndReferences) {
  const CompositionContext ctx(comp, 0.0);
  const ColorValue base = ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 1.0f});
  const auto same = engine.evaluate_color_value_with_base_value("value", ctx, b, 0.0, "fill_color", base);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, base);
  const auto plain = engine.evaluate_color_value_with_base_value("value * 2", ctx, b, 0.0, "fill_color", base);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "ColorValue property 'fill_color' requires an RGBA array or paint object");
  const auto index = engine.evaluate_color_value_with_base_value("Layer(\"A\").fill_color[3]", ctx, b, 0.0,
                                                                 "fill_color", base);
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error(), "ColorValue 'fill_color[3]' is solid and has no color at index 3");

  const auto reference = engine.resolve_property_reference(" LayerTransform.opacity ", ctx, b, 0.0);
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->layer, b);
  EXPECT_EQ(reference->path, "LayerTransform.opacity");
  const auto arithmetic = engine.resolve_property_reference("opacity * 2", ctx, b, 0.0);
  ASSERT_FALSE(arithmetic);
  EXPECT_EQ(arithmetic.error(),
            "Structured property reference must be a direct component or Layer(...).property expression");
  EXPECT_EQ(engine.resolve_property_reference("Layer(\"A\").opacity * 2", ctx, b, 0.0).error(),
            "Structured property references cannot contain arithmetic");

  const auto split = engine.split_indexed_color_reference_path("fill.colors[+02].g");
  ASSERT_TRUE(split);
  EXPECT_EQ(split->base_path, "fill.colors");
  EXPECT_EQ(split->index, 2u);
  EXPECT_EQ(split->channel, 'g');
  for (const char* none : {"fill[-1]", "fill[]", "[1]", "fill[ 1]", "fill[+]", "fill"}) {
    EXPECT_FALSE(engine.split_indexed_color_reference_path(none)) << none;
  }
  EXPECT_TRUE(engine.uses_layer_index("LayerIndex(+1).LayerTransform.opacity"));
  EXPECT_FALSE(engine.uses_layer_index("Layer(\"A\").LayerTransform.opacity"));
}

// The program the evaluation system keeps answers what the text answers:
// plain arithmetic, its failures (division by zero, a result past f32,
// nesting too deep), references and scripts.
TEST_F(ExpressionEngineTest, AKeptProgramAnswersAsItsText) {
  const CompositionContext ctx(comp, 0.5);
  std::string deep = "1";
  for (int i = 0; i < 300; ++i) deep = "(" + deep + " + 1)";
  std::string long_sum = "value";
  for (int i = 0; i < 600; ++i) long_sum += " + 1";
  const std::vector<std::string> texts{"sin(time*2)*100 + value*0.5 + 50",
                                       " value / 4 ",
                                       "1 / 0",
                                       "value % 0",
                                       "3e38 * 10",
                                       "sqrt(0 - 1)",
                                       "Layer(\"A\").LayerTransform.position_y * time",
                                       "x = 2; x * value",
                                       deep,
                                       long_sum};
  for (const std::string& text : texts) {
    const auto program = engine.compile(text);
    ASSERT_NE(program, nullptr) << text;
    for (double t : {0.0, 0.5, 1.25}) {
      const auto kept = engine.evaluate_compiled(program.get(), text, ctx, b, "opacity", t, 0.75f);
      const auto fresh = engine.evaluate_with_stack(text, ctx, b, "opacity", t, 0.75f, {});
      ASSERT_EQ(kept.has_value(), fresh.has_value()) << text << " at " << t;
      if (fresh) {
        EXPECT_EQ(*kept, *fresh) << text << " at " << t;
      } else {
        EXPECT_EQ(kept.error(), fresh.error()) << text << " at " << t;
      }
    }
  }
}

}  // namespace
}  // namespace quorble::core::expression
