#include <gtest/gtest.h>

#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/composition/version_tracker.h"

namespace quorble::core {
namespace {

constexpr EntityId kParent(1, 1);
constexpr EntityId kChild(2, 1);

TEST(CompositionVersionTrackerTest, KindsRaiseTheirCountersAndGlobalOncePerCall) {
  VersionTracker tracker;
  for (auto kind : {LocalVersionKind::Transform, LocalVersionKind::All, LocalVersionKind::Effect}) {
    EXPECT_EQ(tracker.get_local_version(kParent, kind), 0u);
  }
  tracker.increment_local_version(kParent, LocalVersionKind::Transform);
  tracker.increment_local_version(kParent, LocalVersionKind::Content);
  tracker.increment_local_version(kParent, LocalVersionKind::Content);
  EXPECT_EQ(tracker.get_local_version(kParent, LocalVersionKind::All), 3u);
  EXPECT_EQ(tracker.get_local_version(kParent, LocalVersionKind::Effect), 0u);

  tracker.increment_local_version(kParent, LocalVersionKind::Layer);
  tracker.increment_local_version(kParent, LocalVersionKind::Effect);
  EXPECT_EQ(tracker.get_local_version(kParent, LocalVersionKind::Layer), 2u);
  EXPECT_EQ(tracker.get_local_version(kParent, LocalVersionKind::Effect), 2u);

  const std::uint64_t before = tracker.global_version();
  tracker.increment_local_version(kParent, LocalVersionKind::All);
  EXPECT_EQ(tracker.global_version(), before + 1);
  EXPECT_EQ(tracker.get_local_version(kParent, LocalVersionKind::All), 8u);
  EXPECT_EQ(tracker.get_local_version(kChild, LocalVersionKind::All), 0u);
}

TEST(CompositionVersionTrackerTest, PropertyStampsAreGlobalValuesAndRemovalForgetsTheLayer) {
  VersionTracker tracker;
  const PropertyId a = PropertyId::from_str("opacity"), b = PropertyId::from_str("scale");
  tracker.increment_property_version(kParent, a);
  tracker.increment_property_version(kParent, b);
  EXPECT_LT(tracker.property_version(kParent, a), tracker.property_version(kParent, b));
  EXPECT_EQ(tracker.property_version(kParent, b), tracker.global_version());
  EXPECT_EQ(tracker.property_change_count(kParent), 2u);

  tracker.increment_local_version(kParent, LocalVersionKind::All);
  const std::uint64_t global = tracker.global_version();
  tracker.remove_entity(kParent);
  EXPECT_EQ(tracker.property_version(kParent, a), 0u);
  EXPECT_EQ(tracker.property_change_count(kParent), 0u);
  EXPECT_EQ(tracker.get_local_version(kParent, LocalVersionKind::All), 0u);
  EXPECT_EQ(tracker.global_version(), global);
}

TEST(CompositionVersionTrackerTest, PropertyNamesMapToOneKind) {
  const struct {
    std::string_view name;
    LocalVersionKind kind;
  } cases[] = {
      {"Corner Radius", LocalVersionKind::Content},  {"Geometry.width", LocalVersionKind::Content},
      {"Size", LocalVersionKind::Content},           {"Transform anything", LocalVersionKind::Transform},
      {"LayerTransform.x", LocalVersionKind::Transform}, {"Scale", LocalVersionKind::Transform},
      {"scale", LocalVersionKind::Transform},        {"scale.x", LocalVersionKind::Layer},
      {"Time Remap", LocalVersionKind::Layer},       {"Audio Level", LocalVersionKind::Layer},
      {"", LocalVersionKind::Layer},                 {"size", LocalVersionKind::Layer},
  };
  for (const auto& c : cases) EXPECT_EQ(version_kind_for_property_name(c.name), c.kind) << c.name;
}

class CompositionVersioningTest : public ::testing::Test {
 protected:
  Composition comp;
  EntityId layer = comp.create_entity("L");
};

TEST_F(CompositionVersioningTest, StructureEditsRaiseStructureVersionValueEditsDoNot) {
  const std::uint64_t structure = comp.structure_version;
  comp.increment_local_version_for_value_change(layer, LocalVersionKind::Content);
  EXPECT_EQ(comp.structure_version, structure);
  comp.increment_local_version(layer, LocalVersionKind::Content);
  EXPECT_EQ(comp.structure_version, structure + 1);
  EXPECT_EQ(comp.version_tracker.get_local_version(layer, LocalVersionKind::Content), 2u);

  comp.structure_version = std::numeric_limits<std::uint64_t>::max();
  comp.invalidate_render_graph();
  EXPECT_EQ(comp.structure_version, std::numeric_limits<std::uint64_t>::max());
}

TEST_F(CompositionVersioningTest, AChannelEditAlsoBumpsItsVectorParent) {
  const auto version = [&](std::string_view n) { return comp.get_property_version(layer, n); };
  EXPECT_EQ(version("fill_gradient_start"), 0u);
  comp.increment_property_version_for_change(layer, "fill_gradient_start.r");
  EXPECT_GT(version("fill_gradient_start.r"), 0u);
  EXPECT_GT(version("fill_gradient_start"), 0u);

  const std::uint64_t scale = version("scale");
  comp.increment_property_version_for_change(layer, "opacity");
  EXPECT_GT(version("opacity"), 0u);
  EXPECT_EQ(version("scale"), scale);
}

TEST_F(CompositionVersioningTest, DroppingEvaluatedValuesLeavesTheCounters) {
  comp.increment_property_version_for_change(layer, "opacity");
  const PropertyCacheKey key{layer, PropertyId::from_str("opacity"), time_key(0.0), 1, false};
  comp.evaluator.property_cache.f32_results.insert_or_assign(key, 0.5f);
  comp.evaluator.property_cache.string_results[key] = "x";
  comp.evaluator.aabbs.set({layer, 0, 10, 10, false}, {0, 0, 1, 1});
  comp.evaluator.render_hashes.effect[{layer, 0}] = 7;
  const std::uint64_t global = comp.version_tracker.global_version();
  const std::uint64_t opacity = comp.get_property_version(layer, "opacity");
  const std::uint64_t structure = comp.structure_version;

  comp.invalidate_property_evaluation_caches();
  EXPECT_TRUE(comp.evaluator.property_cache.f32_results.empty());
  EXPECT_TRUE(comp.evaluator.property_cache.string_results.empty());
  EXPECT_EQ(comp.evaluator.aabbs.size(), 0u);
  EXPECT_TRUE(comp.evaluator.render_hashes.effect.empty());
  EXPECT_EQ(comp.version_tracker.global_version(), global);
  EXPECT_EQ(comp.get_property_version(layer, "opacity"), opacity);
  EXPECT_EQ(comp.structure_version, structure);
}

TEST_F(CompositionVersioningTest, DirtyMarkingFollowsReadersOnceEachThroughCycles) {
  const EntityId reader = comp.create_entity("R");
  // reader.opacity reads layer.opacity; layer.scale reads reader.opacity;
  // reader.opacity also reads layer.scale (a cycle).
  auto& dependents = comp.dependency_manager.property_dependents;
  dependents[{layer, "opacity"}] = {{reader, "opacity"}};
  dependents[{layer, "scale"}] = {{reader, "opacity"}};
  dependents[{reader, "opacity"}] = {{layer, "scale"}};

  const std::uint64_t before = comp.version_tracker.property_change_count(reader);
  comp.mark_property_dirty(layer, "opacity");
  EXPECT_EQ(comp.version_tracker.property_change_count(reader), before + 1);
  EXPECT_EQ(comp.version_tracker.property_change_count(layer), 2u);  // opacity, scale
  EXPECT_EQ(comp.evaluator.dirty_properties.size(), 3u);
  EXPECT_TRUE(comp.evaluator.dirty_properties.contains({reader, PropertyId::from_str("opacity")}));
}

}  // namespace
}  // namespace quorble::core
