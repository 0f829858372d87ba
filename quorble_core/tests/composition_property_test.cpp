#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"

namespace quorble::core {
namespace {

class CompositionPropertyTest : public ::testing::Test {
 protected:
  Composition comp;
  EntityId layer = comp.create_entity("L");

  void add(EffectKind kind) { comp.add_effect(layer, Effect::create_default(kind)); }
};

TEST_F(CompositionPropertyTest, EffectScopesNumberEachTypeSeparately) {
  add(EffectKind::Blur);
  add(EffectKind::Glow);
  add(EffectKind::Blur);
  // The stack's blend effect is index 0.
  const struct {
    std::size_t index;
    std::optional<std::string> scope;
    std::optional<std::size_t> number;
  } cases[] = {{0, "Blend[0]", 0}, {1, "Blur[0]", 0}, {2, "Glow[0]", 0},
               {3, "Blur[1]", 1},  {4, std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(comp.effect_property_scope(layer, c.index), c.scope) << c.index;
    EXPECT_EQ(comp.effect_property_scope_index(layer, c.index), c.number) << c.index;
  }
  EXPECT_EQ(comp.effect_property_expression_path(layer, 3, "radius"), "Blur[1].radius");
  EXPECT_EQ(comp.effect_property_scope(EntityId(77, 1), 0), std::nullopt);
}

TEST_F(CompositionPropertyTest, StackNamesFindTheOneEffectThatHasAField) {
  add(EffectKind::Blur);
  add(EffectKind::Blur);
  add(EffectKind::Transform);
  const struct {
    std::string_view name;
    std::string expected;
  } cases[] = {
      {"opacity", "opacity"},                  // the layer transform claims it
      {"blur[1].radius", "Blur[1].radius"},    // type case ignored
      {"radius", "radius"},                    // two Blur effects: ambiguous
      {"mode", "Blend.mode"},
      {"Transform(effect).position", "Transform[0].position"},
  };
  for (const auto& c : cases) EXPECT_EQ(comp.stack_property_name(layer, c.name), c.expected) << c.name;
  // A malformed index matches no effect: the address's own name comes back.
  EXPECT_EQ(comp.stack_property_name(layer, "Blur[-1].radius"),
            comp.require_property_address(layer, "Blur[-1].radius").stack_property_name());
}

TEST_F(CompositionPropertyTest, ValueTypesAndBaseNames) {
  EXPECT_EQ(comp.get_property_value_type(layer, "opacity"), PropertyValueType::Float);
  EXPECT_EQ(comp.get_property_value_type(layer, "nonexistent"), std::nullopt);
  EXPECT_EQ(comp.get_property_base_name_and_type(layer, "fill_gradient_start"),
            (std::pair<std::string, PropertyValueType>{"fill_gradient_start", PropertyValueType::Color}));
  EXPECT_EQ(comp.get_property_base_name_and_type(layer, "nonexistent"),
            (std::pair<std::string, PropertyValueType>{"nonexistent", PropertyValueType::Float}));
  EXPECT_EQ(comp.get_property_value_type(EntityId(77, 1), "opacity"), std::nullopt);
}

TEST_F(CompositionPropertyTest, FlagsReadTrueFromOneHalf) {
  const auto opacity_is_true = [&](float v) {
    TransformEffect t = *comp.get_transform_effect(layer);
    t.opacity = Property<float>(v);
    comp.set_transform_effect(layer, t);
    return comp.is_property_true(layer, "opacity");
  };
  EXPECT_TRUE(opacity_is_true(0.5f));
  EXPECT_FALSE(opacity_is_true(0.49f));
  EXPECT_TRUE(comp.is_property_true(layer, "lock_scale"));
  EXPECT_FALSE(comp.is_property_true(layer, "nonexistent"));
  EXPECT_FALSE(comp.is_property_true(EntityId(77, 1), "lock_scale"));
}

TEST_F(CompositionPropertyTest, SplitStateIsReadThroughAMemoThatEditsInvalidate) {
  EXPECT_FALSE(comp.is_dimension_split(layer, "scale_y"));
  TransformEffect t = *comp.get_transform_effect(layer);
  t.scale.split_from_combined();
  comp.set_transform_effect(layer, t);  // records, so the memo entry is stale
  EXPECT_TRUE(comp.is_dimension_split(layer, "scale_y"));
  EXPECT_TRUE(comp.is_dimension_split(layer, "LayerTransform.scale"));
  EXPECT_TRUE(comp.is_dimension_split_for_scope(layer, std::nullopt, "scale"));
  EXPECT_FALSE(comp.is_dimension_split(layer, "position"));
  EXPECT_FALSE(comp.is_dimension_split(layer, "opacity"));
  EXPECT_FALSE(comp.is_dimension_split(EntityId(77, 1), "scale"));
}

TEST_F(CompositionPropertyTest, FloatAccessToATransformFieldMakesTheLayerTransform) {
  auto& stack = *comp.entity_manager.store.stack(layer);
  stack.erase(stack.begin() + 1);  // content, blend
  const std::uint64_t before = comp.version_tracker.get_local_version(layer, LocalVersionKind::Transform);
  int runs = 0;
  comp.access_float_property_by_name(layer, "opacity", [&](Property<float>& p) {
    ++runs;
    p.set_base(0.5f);
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(comp.get_transform_effect(layer)->opacity.base(), 0.5f);
  EXPECT_EQ(comp.entity_manager.store.stack(layer)->at(1).kind(), LayerComponentKind::LayerTransform);
  EXPECT_GT(comp.version_tracker.get_local_version(layer, LocalVersionKind::Transform), before);
}

TEST_F(CompositionPropertyTest, TypedAccessOfTheWrongTypeDoesNothing) {
  const std::uint64_t global = comp.version_tracker.global_version();
  int runs = 0;
  comp.access_bool_property_by_name(layer, "opacity", [&](Property<bool>&) { ++runs; });
  comp.access_float_property_by_name(layer, "nonexistent", [&](Property<float>&) { ++runs; });
  comp.access_float_property_by_name(EntityId(77, 1), "opacity", [&](Property<float>&) { ++runs; });
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(comp.version_tracker.global_version(), global);

  comp.access_vec3_property_by_name(layer, "position", [&](Vec3Property& v) {
    ++runs;
    v.combined().set_base(Vec3{1.0f, 2.0f, 3.0f});
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(comp.get_transform_effect(layer)->position.combined().base(), (Vec3{1.0f, 2.0f, 3.0f}));
}

TEST_F(CompositionPropertyTest, ValuesAreWrittenAsBaseOrAsKeyframesWhenAnimated) {
  comp.set_property_unified_by_name(layer, "opacity", float_value(0.25f));
  EXPECT_EQ(comp.get_property_unified(layer, "opacity"), float_value(0.25f));
  const std::uint64_t before = comp.structure_version;

  comp.access_float_property_by_name(layer, "opacity", [](Property<float>& p) {
    p.add_keyframe(0.0f, 0.0);
    p.add_keyframe(1.0f, 1.0004);
  });
  comp.apply_property_value_by_name(layer, "opacity", float_value(5.0f), 1.0);
  comp.apply_property_value_by_name(layer, "opacity", float_value(3.0f), 0.5);
  const auto transform = comp.get_transform_effect(layer);
  ASSERT_TRUE(transform.has_value());
  const auto keyframes = transform->opacity.keyframes();
  ASSERT_EQ(keyframes.size(), 3u);
  EXPECT_EQ(keyframes[1].time, 0.5);
  EXPECT_EQ(keyframes[1].value, 3.0f);
  EXPECT_EQ(keyframes[2].time, 1.0004);
  EXPECT_EQ(keyframes[2].value, 5.0f);

  // Not finite: refused, the old value stays.
  comp.set_property_unified_by_name(layer, "scale_x", float_value(std::numeric_limits<float>::infinity()));
  EXPECT_EQ(comp.get_transform_effect(layer)->scale.combined().base().x, 1.0f);
  // A value write never raises the structure version (only the keyframe callback did).
  EXPECT_EQ(comp.structure_version, before + 1);
  EXPECT_EQ(comp.get_property_unified(layer, "nonexistent"), std::nullopt);
}

// A time that is not a number is refused before anything is touched: an
// unanimated property keeps its base, an animated one its keyframes.
TEST_F(CompositionPropertyTest, ValueApplicationRefusesATimeThatIsNotFinite) {
  comp.set_content(layer, Content(ShapeContent{}));
  comp.set_property_unified_by_name(layer, "width", float_value(40.0f));
  comp.access_float_property_by_name(layer, "height", [](Property<float>& p) {
    p.add_keyframe(1.0f, 0.0);
    p.add_keyframe(2.0f, 1.0);
  });
  comp.access_float_property_by_name(layer, "fill_gradient_start.g", [](Property<float>& p) {
    p.add_keyframe(0.5f, 1.0);
  });
  const auto keys_before = comp.get_keyframes(layer, "height");
  const auto colour_before = comp.get_keyframes(layer, "fill_gradient_start");
  for (const double t : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
    for (const char* name : {"width", "height", "fill_gradient_start.g"}) {
      const auto result = comp.apply_property_value_by_name(layer, name, float_value(7.0f), t);
      ASSERT_FALSE(result.has_value()) << name;
      EXPECT_EQ(result.error().message, "Keyframe time must be finite");
    }
  }
  EXPECT_EQ(comp.get_property_unified(layer, "width"), float_value(40.0f));
  EXPECT_EQ(comp.get_keyframes(layer, "height"), keys_before);
  EXPECT_EQ(comp.get_keyframes(layer, "fill_gradient_start"), colour_before);
  EXPECT_TRUE(comp.apply_property_value_by_name(layer, "width", float_value(7.0f), 0.5).has_value());
  EXPECT_EQ(comp.get_property_unified(layer, "width"), float_value(7.0f));
}

}  // namespace
}  // namespace quorble::core
