#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/components/effect/effect.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/systems/property/property_cache_version.h"
#include "core/systems/property/property_name_aliases.h"

namespace quorble::core {
namespace {

class CompositionAliasTest : public ::testing::Test {
 protected:
  Composition comp;
  EntityId layer = comp.create_entity("L");

  // The tracker's stamp under exactly this name.
  std::uint64_t stamp(std::string_view name) const {
    return comp.version_tracker.property_version(layer, PropertyId::from_str(name));
  }
};

TEST_F(CompositionAliasTest, AScalarChangeMovesOnlyItsOwnStamp) {
  const std::uint64_t before = comp.version_tracker.global_version();
  comp.increment_property_version_for_change(layer, "opacity");
  EXPECT_GT(stamp("opacity"), before);
  // No other spelling of opacity is stamped: the alias rules add none.
  const std::vector<std::string> spellings = expression_name_candidates("opacity");
  for (std::size_t i = 1; i < spellings.size(); ++i) EXPECT_EQ(stamp(spellings[i]), 0u) << spellings[i];
  EXPECT_EQ(comp.evaluator.dirty_properties.size(), 1u);
  EXPECT_TRUE(comp.evaluator.dirty_properties.contains({layer, PropertyId::from_str("opacity")}));
}

TEST_F(CompositionAliasTest, AChangeAlsoStampsTheUnindexedEffectNameAndTheRotationTwin) {
  const struct {
    std::string_view name;
    std::vector<std::string_view> stamped;
    std::vector<std::string_view> untouched;
  } cases[] = {
      {"Blur[0].radius", {"Blur[0].radius", "Blur.radius"}, {"radius"}},
      {"Transform[0].position", {"Transform[0].position", "Transform(effect).position"}, {}},
      {"Transform[1].position", {"Transform[1].position"},
       {"Transform(effect).position", "Transform.position"}},
      {"rotation", {"rotation", "rotation_z"}, {}},
      {"LayerTransform.rotation_z", {"LayerTransform.rotation_z", "LayerTransform.rotation"}, {}},
      {"Transform[0].rotation",
       {"Transform[0].rotation", "Transform(effect).rotation", "Transform[0].rotation_z"},
       {}},
  };
  for (const auto& c : cases) {
    Composition fresh;
    const EntityId l = fresh.create_entity("L");
    fresh.increment_property_version_for_change(l, c.name);
    for (std::string_view n : c.stamped) {
      EXPECT_GT(fresh.version_tracker.property_version(l, PropertyId::from_str(n)), 0u)
          << c.name << " -> " << n;
    }
    for (std::string_view n : c.untouched) {
      EXPECT_EQ(fresh.version_tracker.property_version(l, PropertyId::from_str(n)), 0u)
          << c.name << " -> " << n;
    }
  }
}

TEST_F(CompositionAliasTest, AnAliasBumpInvalidatesCachedResultsReadUnderTheOtherSpelling) {
  comp.add_effect(layer, Effect::create_default(EffectKind::Blur));
  const PropertyId id = PropertyId::from_str("Blur.radius");
  const std::uint64_t before =
      property_cache_version_with_id(comp.version_tracker, comp.evaluator, layer, "Blur.radius", id);
  comp.increment_property_version_for_change(layer, "Blur[0].radius");
  EXPECT_GT(
      property_cache_version_with_id(comp.version_tracker, comp.evaluator, layer, "Blur.radius", id),
      before);
}

TEST_F(CompositionAliasTest, VersionsOfPropertiesNeverBumpedAreZero) {
  for (std::string_view name : {"opacity", "Blur[0].radius", "no_such_field", ""}) {
    EXPECT_EQ(comp.get_property_version(layer, name), 0u) << name;
    EXPECT_EQ(comp.expression_property_version(layer, name), 0u) << name;
  }
  EXPECT_EQ(comp.expression_property_version(EntityId(77, 1), "opacity"), 0u);
}

TEST_F(CompositionAliasTest, ExpressionVersionFindsTheStampUnderAnotherSpelling) {
  comp.add_effect(layer, Effect::create_default(EffectKind::Blur));
  // Edits file the blur's radius under its indexed stack name; an
  // expression writes it unindexed.
  comp.increment_property_version(layer, PropertyId::from_str("Blur[0].radius"), "Blur[0].radius");
  const std::uint64_t radius = stamp("Blur[0].radius");
  comp.increment_property_version_for_change(layer, "opacity");
  EXPECT_EQ(comp.expression_property_version(layer, "Blur.radius"), radius);
  EXPECT_EQ(comp.expression_property_version(layer, "LayerTransform.opacity"), stamp("opacity"));
  EXPECT_GT(stamp("opacity"), radius);
}

TEST_F(CompositionAliasTest, ComputedTextsKeepOnlyTheLastOneUnderAKey) {
  const auto& texts = comp.evaluator.property_cache.string_results;
  const std::uint64_t global = comp.version_tracker.global_version();
  const std::uint64_t structure = comp.structure_version;

  comp.current_time = 1.5;
  comp.set_computed_value_string(layer, "text", "first");
  comp.set_computed_value_string(layer, "text", "second");
  ASSERT_EQ(texts.size(), 1u);
  const PropertyCacheKey key{layer, PropertyId::from_str("text"), time_key(1.5), 0, false};
  ASSERT_TRUE(texts.contains(key));
  EXPECT_EQ(texts.at(key), "second");
  // A cached result is not an edit.
  EXPECT_EQ(comp.version_tracker.global_version(), global);
  EXPECT_EQ(comp.structure_version, structure);

  // After an edit of the property the old text no longer answers under the
  // current version.
  comp.increment_property_version_for_change(layer, "text");
  comp.set_computed_value_string(layer, "text", "third");
  EXPECT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts.at(key), "second");
  const PropertyCacheKey current{layer, PropertyId::from_str("text"), time_key(1.5),
                                 stamp("text"), false};
  EXPECT_EQ(texts.at(current), "third");
}

}  // namespace
}  // namespace quorble::core
