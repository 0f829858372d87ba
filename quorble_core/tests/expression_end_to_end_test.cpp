#include <gtest/gtest.h>

#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/systems/dependency_system.h"
#include "core/systems/property/evaluate.h"
#include "core/systems/property/expression/engine.h"

namespace quorble::core::expression {
namespace {

// The language installed as the process engine, read through the property
// evaluation system as the renderer and the inspector read it.
class ExpressionEndToEndTest : public ::testing::Test {
 protected:
  ExpressionEndToEndTest() {
    comp.config.frame_rate = 30;
    comp.ensure_transform_effect(a);
    comp.ensure_transform_effect(b);
    comp.access_float_property_by_name(a, "opacity", [](Property<float>& p) {
      p.add_keyframe(0.0f, 0.0);
      p.add_keyframe(1.0f, 1.0);
    });
    comp.set_expression(b, "opacity", "Layer(\"A\").LayerTransform.opacity * 0.5");
  }

  float opacity(EntityId layer, double t) const {
    const CompositionContext ctx(comp, t);
    return evaluate_property_by_name_with_id_if_present(ctx, layer, "opacity", PropertyId::from_str("opacity"), t,
                                                        -1.0f)
        .value_or(-1.0f);
  }

  const ScopedExpressionEngine installed{&expression_language_engine()};
  Composition comp;
  EntityId a = comp.create_entity("A");
  EntityId b = comp.create_entity("B");
};

TEST_F(ExpressionEndToEndTest, ALayerFollowsAnotherLayersKeyframes) {
  for (double t : {0.0, 0.5, 1.0, 2.0}) {
    EXPECT_FLOAT_EQ(opacity(b, t), 0.5f * opacity(a, t)) << t;
  }
  EXPECT_FLOAT_EQ(opacity(b, 0.5), 0.25f);

  DependencySystem dependencies;
  dependencies.update_dependencies(comp);
  const auto reads = comp.dependency_manager.property_dependencies.find(LayerPropertyName{b, "opacity"});
  ASSERT_NE(reads, comp.dependency_manager.property_dependencies.end());
  EXPECT_EQ(reads->second, (std::vector<LayerPropertyName>{{a, "opacity"}}));

  const std::uint64_t before = comp.compute_frame_version_hash(0.5);
  comp.access_float_property_by_name(a, "opacity", [](Property<float>& p) { p.add_keyframe(0.5f, 1.0); });
  EXPECT_NE(comp.compute_frame_version_hash(0.5), before);
  EXPECT_FLOAT_EQ(opacity(b, 0.5), 0.125f);
}

}  // namespace
}  // namespace quorble::core::expression
