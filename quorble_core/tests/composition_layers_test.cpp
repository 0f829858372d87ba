#include <gtest/gtest.h>

#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/project/asset_registry.h"

namespace quorble::core {
namespace {

std::vector<std::string> names(const Composition& comp, const std::vector<EntityId>& ids) {
  std::vector<std::string> out;
  for (EntityId id : ids) {
    const Entity* e = comp.entity_manager.store.entities.get(id);
    out.push_back(e != nullptr ? e->name : "<gone>");
  }
  return out;
}

TEST(CompositionTest, NewCompositionHasDefaultsAndNoLayers) {
  const Composition comp;
  EXPECT_EQ(comp.id, 0u);
  EXPECT_EQ(comp.name, "Untitled");
  EXPECT_EQ(comp.config, CompositionConfig{});
  EXPECT_EQ(comp.config.duration, 30.0);
  EXPECT_EQ(comp.config.camera_position, (std::array<float, 3>{0.0f, 0.0f, 1158.0f}));
  EXPECT_TRUE(comp.all_entities().empty());
  EXPECT_EQ(comp.structure_version, 0u);
  EXPECT_FALSE(comp.render_graph_cache.has_value());
  EXPECT_EQ(comp.layer_hash_cache.capacity(), kLayerHashCacheCapacity);
}

TEST(CompositionTest, CopyIsIndependentAndKeepsCachesInRecencyOrder) {
  Composition source;
  const EntityId layer = source.create_entity("A");
  source.render_graph_cache = RenderGraphCacheEntry{5, 6, nullptr, nullptr, std::vector{layer}, 1};
  for (std::uint64_t t = 0; t < 3; ++t) {
    LayerHashCacheEntry entry;
    entry.hash = t;
    source.layer_hash_cache.put({layer, t}, entry);
  }
  source.layer_hash_cache.get({layer, 0});  // now most recent

  Composition copy = source;
  LayerMetadata renamed = *copy.get_layer(layer);
  renamed.name = "B";
  copy.set_layer(layer, renamed);
  EXPECT_EQ(source.get_layer(layer)->name, "A");
  EXPECT_EQ(source.entity_manager.store.entities.get(layer)->name, "A");
  EXPECT_EQ(copy.entity_manager.store.entities.get(layer)->name, "B");

  // The asset registry is shared, not copied.
  ProjectAsset asset;
  asset.id = 7;
  copy.asset_manager->insert(asset);
  EXPECT_TRUE(source.asset_manager->get_asset(7).has_value());
  EXPECT_FALSE(Composition().asset_manager->get_asset(7).has_value());

  Composition untouched = source;
  ASSERT_TRUE(untouched.render_graph_cache.has_value());
  EXPECT_EQ(untouched.render_graph_cache->layers, std::vector<EntityId>{layer});
  std::vector<std::uint64_t> order;
  for (const auto& [key, entry] : untouched.layer_hash_cache.entries()) order.push_back(entry.hash);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{0, 2, 1}));
}

TEST(CompositionTest, CacheResetsDifferInWhatTheyKeep) {
  Composition comp;
  const EntityId layer = comp.create_entity("A");
  comp.layer_hash_cache.put({layer, 0}, {});
  comp.render_graph_cache = RenderGraphCacheEntry{};
  const std::uint64_t structure = comp.structure_version;
  comp.clear_render_caches();
  EXPECT_EQ(comp.structure_version, structure);
  EXPECT_EQ(comp.layer_hash_cache.size(), 0u);
  EXPECT_FALSE(comp.render_graph_cache.has_value());

  comp.layer_hash_cache.put({layer, 0}, {});
  comp.invalidate_render_graph();
  EXPECT_EQ(comp.structure_version, structure + 1);
  EXPECT_EQ(comp.layer_hash_cache.size(), 1u);
}

TEST(CompositionTest, TransformPropertyNames) {
  const struct {
    std::string_view name;
    bool expected;
  } cases[] = {
      {"LayerTransform.opacity", true}, {"Transform(effect).scale", true},
      {"Transform.position", true},     {"TransformEffect.anchor_point", true},
      {"rotation", true},               {"lock_scale", true},
      {"position.x", false},            {"Position", false},
      {"layertransform.scale", false},  {"LayerTransform.Transform.scale", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_transform_property_name(c.name), c.expected) << c.name;
}

TEST(CompositionLayersTest, UniqueNamesCountUpFromTheBaseName) {
  Composition comp;
  const EntityId b = comp.create_entity("B");
  const EntityId b1 = comp.create_entity("B");
  comp.create_entity("B");
  EXPECT_EQ(names(comp, comp.all_entities()), (std::vector<std::string>{"B 2", "B 1", "B"}));
  EXPECT_EQ(names(comp, {comp.create_entity("B 1")}), std::vector<std::string>{"B 1 1"});
  EXPECT_EQ(comp.generate_unique_layer_name("B", b), "B");
  EXPECT_EQ(comp.generate_unique_layer_name("B 1", b1), "B 1");
  EXPECT_EQ(comp.generate_unique_layer_name("C 7"), "C 7");
}

TEST(CompositionLayersTest, NewLayerIsOnTopWithTheCompositionsDuration) {
  Composition comp;
  comp.create_entity("Below");
  comp.create_entity("Top");
  const std::uint64_t structure = comp.structure_version;
  const EntityId top = comp.create_entity("Top");
  EXPECT_EQ(comp.get_layer_index(top), 0u);
  // Its metadata bears the name it was made unique to, as its entity does.
  EXPECT_EQ(comp.get_layer(top)->name, "Top 1");
  EXPECT_EQ(comp.entity_manager.store.entities.get(top)->name, "Top 1");
  EXPECT_EQ(comp.get_layer(top)->duration, 30.0);
  EXPECT_EQ(comp.last_created_layer, top);
  EXPECT_EQ(comp.structure_version, structure + 1);
  EXPECT_EQ(comp.version_tracker.global_version(), 0u);
}

TEST(CompositionLayersTest, ReorderClampsTheTargetAndRejectsAMissingSource) {
  Composition comp;
  comp.create_entity("C");
  comp.create_entity("B");
  comp.create_entity("A");
  ASSERT_TRUE(comp.reorder_layer(0, 99).has_value());
  EXPECT_EQ(names(comp, comp.scene_graph.layer_order), (std::vector<std::string>{"B", "C", "A"}));
  ASSERT_TRUE(comp.reorder_layer(2, 0).has_value());
  EXPECT_EQ(names(comp, comp.scene_graph.layer_order), (std::vector<std::string>{"A", "B", "C"}));
  const auto failed = comp.reorder_layer(3, 0);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "Layer index out of bounds");
  EXPECT_EQ(names(comp, comp.scene_graph.layer_order), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(CompositionLayersTest, RemovingAParentOrphansItsChildrenAndBumpsThem) {
  Composition comp;
  const EntityId parent = comp.create_entity("P");
  const EntityId child = comp.create_entity("C");
  ASSERT_TRUE(comp.set_parent(child, parent).has_value());
  EXPECT_EQ(comp.get_parent(child), parent);
  const std::uint64_t child_transform =
      comp.version_tracker.get_local_version(child, LocalVersionKind::Transform);

  EXPECT_TRUE(comp.remove_entity(parent));
  EXPECT_FALSE(comp.remove_entity(parent));
  EXPECT_TRUE(comp.scene_graph.parents.contains(child));
  EXPECT_EQ(comp.get_parent(child), std::nullopt);
  EXPECT_EQ(comp.version_tracker.get_local_version(child, LocalVersionKind::Transform),
            child_transform + 1);
  EXPECT_EQ(comp.get_layer(parent), nullptr);
  EXPECT_EQ(comp.all_entities(), std::vector<EntityId>{child});
}

TEST(CompositionLayersTest, ParentingThatWouldCloseACycleIsRefused) {
  Composition comp;
  const EntityId a = comp.create_entity("A");
  const EntityId b = comp.create_entity("B");
  const EntityId c = comp.create_entity("C");
  ASSERT_TRUE(comp.set_parent(b, a).has_value());
  ASSERT_TRUE(comp.set_parent(c, b).has_value());
  const std::uint64_t global = comp.version_tracker.global_version();
  for (auto [layer, parent] : {std::pair{a, c}, std::pair{a, a}, std::pair{b, c}}) {
    const auto refused = comp.set_parent(layer, parent);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "Parenting would create a cycle");
  }
  EXPECT_EQ(comp.get_parent(a), std::nullopt);
  EXPECT_EQ(comp.get_parent(b), a);
  EXPECT_EQ(comp.version_tracker.global_version(), global);
  ASSERT_TRUE(comp.set_parent(c, std::nullopt).has_value());
  EXPECT_TRUE(comp.scene_graph.parents.contains(c));
  EXPECT_EQ(comp.get_parent(c), std::nullopt);
  EXPECT_TRUE(comp.set_parent(a, c).has_value());  // c is free now
}

TEST(CompositionLayersTest, CountIncludesOrderedIdsWhoseEntityIsGone) {
  Composition comp;
  const EntityId a = comp.create_entity("A");
  const EntityId b = comp.create_entity("B");
  comp.entity_manager.store.remove_entity(a);  // leaves a in the order
  EXPECT_EQ(comp.all_entities(), (std::vector<EntityId>{b, a}));
  EXPECT_EQ(comp.entity_count(), 2u);
}

TEST(CompositionLayersTest, SetLayerRenamesTheEntityAndBumpsEvenWhenUnchanged) {
  Composition comp;
  const EntityId layer = comp.create_entity("A");
  LayerMetadata m = *comp.get_layer(layer);
  comp.set_layer(layer, m);
  EXPECT_EQ(comp.version_tracker.get_local_version(layer, LocalVersionKind::Layer), 1u);
  m.name = "Renamed";
  comp.set_layer(layer, m);
  EXPECT_EQ(comp.version_tracker.get_local_version(layer, LocalVersionKind::Layer), 2u);
  EXPECT_EQ(comp.entity_manager.find_entity_by_name("Renamed"), layer);
  EXPECT_EQ(comp.get_layer(layer)->name, "Renamed");
}

}  // namespace
}  // namespace quorble::core
