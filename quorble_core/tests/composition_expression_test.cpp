#include <gtest/gtest.h>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"

namespace quorble::core {
namespace {

class CompositionExpressionTest : public ::testing::Test {
 protected:
  Composition comp;
  EntityId layer = comp.create_entity("Logo");

  void set_expression(std::string_view name, std::string text) {
    auto& stack = *comp.entity_manager.store.stack(layer);
    for (LayerComponent& c : stack) {
      if (c.set_property_expression(name, text)) return;
    }
    FAIL() << "no component has " << name;
  }
};

TEST_F(CompositionExpressionTest, RotationOfA2dLayerIsReadFromItsZAxis) {
  EXPECT_EQ(comp.expression_property_for_storage(layer, "rotation_z"), "rotation_z");
  EXPECT_EQ(comp.expression_property_for_storage(layer, "opacity"), "opacity");
  LayerMetadata m = *comp.get_layer(layer);
  m.is_3d_layer = true;
  comp.set_layer(layer, m);
  EXPECT_EQ(comp.expression_property_for_storage(layer, "rotation"), "rotation");
}

TEST_F(CompositionExpressionTest, ReadsTheFirstComponentThatKnowsTheField) {
  EXPECT_EQ(comp.get_expression(layer, "opacity"), std::nullopt);
  set_expression("opacity", "time * 2");
  EXPECT_EQ(comp.get_expression(layer, "opacity"), "time * 2");
  EXPECT_EQ(comp.get_expression(layer, "LayerTransform.opacity"), "time * 2");

  comp.add_effect(layer, Effect::create_default(EffectKind::Blur));
  comp.add_effect(layer, Effect::create_default(EffectKind::Blur));
  auto& stack = *comp.entity_manager.store.stack(layer);
  stack.back().set_property_expression("radius", std::string("5"));
  EXPECT_EQ(comp.get_expression(layer, "Blur[1].radius"), "5");
  EXPECT_EQ(comp.get_expression(layer, "Blur.radius"), std::nullopt);

  // A shape's paths answer alone, even without an expression.
  comp.dependency_manager.expressions[layer]["paths"] = "stored";
  EXPECT_EQ(comp.get_expression(layer, "paths"), std::nullopt);
  comp.dependency_manager.expressions[layer]["custom_thing"] = "kept";
  EXPECT_EQ(comp.get_expression(layer, "custom_thing"), "kept");
}

TEST_F(CompositionExpressionTest, LayerReferencesQuoteTheNameTheLanguageCanRead) {
  EXPECT_EQ(comp.expression_property_path(layer, "opacity"), "LayerTransform.opacity");
  EXPECT_EQ(comp.expression_property_path(layer, " "), "LayerTransform.");

  const struct {
    std::string name;
    std::optional<std::string> reference;
  } cases[] = {
      {"Logo", R"(Layer("Logo").LayerTransform.opacity)"},
      {"Say \"hi\"", R"(Layer('Say "hi"').LayerTransform.opacity)"},
      {"It's", R"(Layer("It's").LayerTransform.opacity)"},
      {"Both \" and '", std::nullopt},
  };
  for (const auto& c : cases) {
    comp.entity_manager.store.entities.get_mut(layer)->name = c.name;
    const auto reference = comp.format_layer_property_reference(layer, "opacity");
    EXPECT_EQ(reference.has_value(), c.reference.has_value()) << c.name;
    if (reference && c.reference) {
      EXPECT_EQ(*reference, *c.reference);
    }
  }
  EXPECT_EQ(*comp.format_layer_property_reference(EntityId(77, 1), "opacity"),
            R"(Layer("Layer").LayerTransform.opacity)");
}

TEST_F(CompositionExpressionTest, SettingAndRemovingRecordTheChange) {
  const std::uint64_t animated = comp.animated_properties_version;
  comp.set_expression(layer, "opacity", "");
  EXPECT_EQ(comp.get_expression(layer, "opacity"), "");  // empty is present
  EXPECT_EQ(comp.animated_properties_version, animated + 1);
  EXPECT_TRUE(comp.dependency_manager.dirty_entities.contains(layer));
  EXPECT_GT(comp.get_property_version(layer, "opacity"), 0u);

  comp.set_expression(layer, "opacity", "time");
  EXPECT_EQ(comp.get_expression(layer, "opacity"), "time");
  EXPECT_EQ(comp.animated_properties_version, animated + 1);

  comp.set_expression(layer, "fill_gradient_start", "[1, 0, 0, 1]");
  EXPECT_EQ(comp.get_expression(layer, "fill_gradient_start.r"), "[1, 0, 0, 1]");
  comp.set_expression(layer, "paths", "p");
  EXPECT_EQ(comp.get_expression(layer, "paths"), "p");

  comp.dependency_manager.dirty_entities.clear();
  comp.remove_expression(layer, "opacity");
  EXPECT_EQ(comp.get_expression(layer, "opacity"), std::nullopt);
  EXPECT_EQ(comp.animated_properties_version, animated + 4);
  EXPECT_TRUE(comp.dependency_manager.dirty_entities.contains(layer));

  // A text kept only by name is removed there.
  comp.dependency_manager.expressions[layer]["custom_thing"] = "kept";
  comp.remove_expression(layer, "custom_thing");
  EXPECT_FALSE(comp.dependency_manager.expressions[layer].contains("custom_thing"));
  EXPECT_EQ(comp.animated_properties_version, animated + 5);

  // Nothing to remove: versions move, the layer is not marked, the counter stays.
  comp.dependency_manager.dirty_entities.clear();
  const std::uint64_t version = comp.get_property_version(layer, "opacity");
  comp.remove_expression(layer, "opacity");
  EXPECT_GT(comp.get_property_version(layer, "opacity"), version);
  EXPECT_EQ(comp.animated_properties_version, animated + 5);
  EXPECT_FALSE(comp.dependency_manager.dirty_entities.contains(layer));
}

TEST_F(CompositionExpressionTest, CollectedExpressionsAreKeyedByTheirIndexedNames) {
  comp.add_effect(layer, Effect::create_default(EffectKind::Blur));
  comp.set_expression(layer, "Blur.radius", "4");
  comp.set_expression(layer, "opacity", "1");
  comp.dependency_manager.expressions[layer]["custom_thing"] = "kept";
  EXPECT_EQ(comp.collect_all_expressions(layer),
            (std::map<std::string, std::string>{
                {"Blur[0].radius", "4"}, {"opacity", "1"}, {"custom_thing", "kept"}}));
  EXPECT_TRUE(comp.collect_all_expressions(EntityId(77, 1)).empty());
}

TEST_F(CompositionExpressionTest, RenameRewritesReferencesMasksAndQuotesTheNewName) {
  LayerMetadata m = *comp.get_layer(layer);
  m.name = "Logo";  // as the creating command writes it
  ASSERT_TRUE(comp.set_layer(layer, m).has_value());
  const EntityId user = comp.create_entity("User");
  comp.set_expression(user, "opacity", R"(Layer("Logo").LayerTransform.opacity + Layer('Logo').LayerTransform.scale + Logo)");
  MaskEffect mask;
  mask.source = Property<MaskSource>(MaskSource{"Logo"});
  comp.upsert_effect(user, Effect(mask));
  ASSERT_EQ(comp.get_layer(user)->mask_layer, "Logo");
  const std::uint64_t effects = comp.version_tracker.get_local_version(user, LocalVersionKind::Effect);

  m.name = "Brand";
  ASSERT_TRUE(comp.set_layer(layer, m).has_value());
  EXPECT_EQ(comp.get_expression(user, "opacity"),
            R"(Layer("Brand").LayerTransform.opacity + Layer("Brand").LayerTransform.scale + Logo)");
  EXPECT_EQ(comp.get_layer(user)->mask_layer, "Brand");
  EXPECT_EQ(comp.get_mask_effect(user)->source.base().layer, "Brand");
  EXPECT_GT(comp.version_tracker.get_local_version(user, LocalVersionKind::Effect), effects);

  m.name = "Say \"hi\"";
  ASSERT_TRUE(comp.set_layer(layer, m).has_value());
  EXPECT_EQ(comp.get_expression(user, "opacity"),
            R"(Layer('Say "hi"').LayerTransform.opacity + Layer('Say "hi"').LayerTransform.scale + Logo)");

  LayerMetadata both = m;
  both.name = "It's \"x\"";
  const auto refused = comp.set_layer(layer, both);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(comp.get_layer(layer)->name, "Say \"hi\"");
  EXPECT_EQ(comp.entity_manager.store.entities.get(layer)->name, "Say \"hi\"");
}

}  // namespace
}  // namespace quorble::core
