#include <gtest/gtest.h>

#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/motion_blur.h"
#include "core/composition/entity_manager.h"
#include "core/composition/entity_store.h"
#include "core/composition/scene_graph.h"

namespace quorble::core {
namespace {

Entity named(const std::string& name) { return Entity{name, "id-" + name}; }

TEST(CompositionEntityStoreTest, SlotsStartAtOneAndAreReusedLastFreedFirstWithOddVersions) {
  EntityStore store;
  const EntityId a = store.insert_entity(named("a"));
  const EntityId b = store.insert_entity(named("b"));
  const EntityId c = store.insert_entity(named("c"));
  EXPECT_EQ(a, EntityId(1, 1));
  EXPECT_EQ(c, EntityId(3, 1));

  ASSERT_EQ(store.remove_entity(a)->name, "a");
  ASSERT_EQ(store.remove_entity(c)->name, "c");
  EXPECT_EQ(store.remove_entity(a), std::nullopt);

  const EntityId d = store.insert_entity(named("d"));
  const EntityId e = store.insert_entity(named("e"));
  EXPECT_EQ(d, EntityId(3, 3));
  EXPECT_EQ(e, EntityId(1, 3));
  EXPECT_EQ(store.get(a), nullptr);
  EXPECT_EQ(store.get(c), nullptr);
  EXPECT_EQ(store.get(e)->name, "e");
  EXPECT_EQ(store.get(b)->name, "b");
  EXPECT_EQ(store.get(EntityId(0, 0)), nullptr);  // the reserved slot
  EXPECT_EQ(store.get(EntityId(9, 1)), nullptr);
  EXPECT_EQ(store.size(), 3u);

  std::vector<std::string> visited;
  store.for_each([&](EntityId, const Entity& entity) { visited.push_back(entity.name); });
  EXPECT_EQ(visited, (std::vector<std::string>{"e", "b", "d"}));
}

TEST(CompositionEntityStoreTest, PersistentIdIsReplacedOnlyThroughALiveKey) {
  EntityStore store;
  const EntityId old_key = store.insert_entity(named("old"));
  store.remove_entity(old_key);
  const EntityId layer = store.insert_entity(named("layer"));
  ASSERT_EQ(layer.index(), old_key.index());
  store.set_persistent_id(old_key, "stale");
  EXPECT_EQ(store.get(layer)->persistent_id, "id-layer");
  store.set_persistent_id(layer, "0b6f3c52-2f0e-4d8e-9a51-7c1d2e3f4a5b");
  EXPECT_EQ(store.get(layer)->persistent_id, "0b6f3c52-2f0e-4d8e-9a51-7c1d2e3f4a5b");
}

// Undo puts a removed layer back under its own key, so everything that
// still holds the key finds it; a key is never issued twice.
TEST(CompositionEntityStoreTest, RemovedRecordComesBackUnderItsOwnKey) {
  EntityStore store;
  const EntityId a = store.insert_entity(named("a"));
  ASSERT_TRUE(store.remove_entity(a));
  const EntityId reuse = store.insert_entity(named("r"));  // slot 1, version 3
  ASSERT_EQ(reuse, EntityId(1, 3));
  EXPECT_FALSE(store.restore_entity(a, named("a")));  // the slot is taken
  ASSERT_TRUE(store.remove_entity(reuse));

  ASSERT_TRUE(store.restore_entity(a, named("a")));
  EXPECT_EQ(store.get(a)->name, "a");
  EXPECT_EQ(store.get(reuse), nullptr);
  EXPECT_EQ(store.size(), 1u);
  EXPECT_FALSE(store.restore_entity(a, named("again")));

  // After the restored record goes again, the next key is a fresh one.
  ASSERT_TRUE(store.remove_entity(a));
  EXPECT_EQ(store.insert_entity(named("n")), EntityId(1, 5));
  EXPECT_FALSE(store.restore_entity(EntityId(1, 9), named("never issued")));
  EXPECT_FALSE(store.restore_entity(EntityId(7, 1), named("no slot")));
}

class EntityManagerTest : public ::testing::Test {
 protected:
  EntityManager manager;
  std::vector<EntityId> order;

  const ComponentStack& stack(EntityId id) { return *manager.store.stack(id); }
  std::vector<LayerComponentKind> kinds(EntityId id) {
    std::vector<LayerComponentKind> out;
    for (const LayerComponent& c : stack(id)) out.push_back(c.kind());
    return out;
  }
};

TEST_F(EntityManagerTest, NewLayerMetadataBearsItsNameAndTheThreeEntryStackIsOnTop) {
  const EntityId first = manager.create_entity("One", order);
  const EntityId second = manager.create_entity("Two", order);
  EXPECT_EQ(order, (std::vector<EntityId>{second, first}));
  EXPECT_EQ(manager.store.entities.get(first)->name, "One");
  const LayerMetadata& m = *manager.store.layer_metadata(first);
  EXPECT_EQ(m.name, "One");
  EXPECT_EQ(m.duration, 5.0);
  EXPECT_EQ(m.motion_blur_samples, 8u);
  EXPECT_EQ(kinds(first), (std::vector<LayerComponentKind>{LayerComponentKind::Content,
                                                           LayerComponentKind::LayerTransform,
                                                           LayerComponentKind::Effect}));
  EXPECT_EQ(manager.get_content(first)->kind(), ContentKind::Shape);
  EXPECT_EQ(stack(first)[2].effect()->kind(), EffectKind::Blend);
  EXPECT_EQ(manager.find_entity_by_name("One"), first);
}

TEST_F(EntityManagerTest, EffectsReplaceByKindAndMirrorBlendAndMaskIntoMetadata) {
  const EntityId layer = manager.create_entity("L", order);
  manager.set_motion_blur(layer, MotionBlurComponent{});

  BlendEffect blend;
  blend.mode = Property<BlendMode>(BlendMode::Screen);
  ASSERT_TRUE(manager.upsert_effect(layer, Effect(blend)));
  EXPECT_EQ(stack(layer).size(), 4u);  // replaced, not added
  EXPECT_EQ(manager.store.layer_metadata(layer)->blend_mode, BlendMode::Screen);

  MaskEffect mask;
  mask.source = Property<MaskSource>(MaskSource{"Matte"});
  mask.mode = Property<MaskMode>(MaskMode::Luminance);
  manager.upsert_effect(layer, Effect(mask));
  manager.upsert_effect(layer, Effect::create_default(EffectKind::DirectMask));
  EXPECT_EQ(kinds(layer),
            (std::vector<LayerComponentKind>{
                LayerComponentKind::Content, LayerComponentKind::LayerTransform,
                LayerComponentKind::Effect, LayerComponentKind::Effect,
                LayerComponentKind::DirectMask, LayerComponentKind::MotionBlur}));
  EXPECT_EQ(manager.store.layer_metadata(layer)->mask_layer, "Matte");
  EXPECT_EQ(manager.store.layer_metadata(layer)->mask_mode, MaskMode::Luminance);

  EXPECT_FALSE(manager.remove_effect_variant(layer, Effect::create_default(EffectKind::Blur)));
  ASSERT_TRUE(manager.remove_effect_variant(layer, Effect::create_default(EffectKind::Blend)));
  EXPECT_EQ(manager.store.layer_metadata(layer)->blend_mode, BlendMode::Normal);
  ASSERT_TRUE(manager.remove_effect_variant(layer, Effect::create_default(EffectKind::Mask)));
  EXPECT_EQ(manager.store.layer_metadata(layer)->mask_layer, std::nullopt);
  ASSERT_TRUE(manager.remove_effect_variant(layer, Effect::create_default(EffectKind::DirectMask)));
  EXPECT_TRUE(manager.remove_motion_blur(layer));
  EXPECT_FALSE(manager.remove_motion_blur(layer));
  EXPECT_FALSE(manager.store.layer_metadata(layer)->motion_blur_enabled);
  EXPECT_FALSE(manager.upsert_effect(EntityId(40, 1), Effect::create_default(EffectKind::Blur)));
}

TEST_F(EntityManagerTest, MotionBlurOnALayerWithoutStackStillMirrorsIntoMetadata) {
  const EntityId layer = manager.create_entity("L", order);
  manager.store.components.erase(layer);
  MotionBlurComponent blur;
  blur.samples = Property<std::uint32_t>(24u);
  blur.shutter_angle = Property<float>(90.0f);
  manager.set_motion_blur(layer, blur);
  const LayerMetadata& m = *manager.store.layer_metadata(layer);
  EXPECT_TRUE(m.motion_blur_enabled);
  EXPECT_EQ(m.motion_blur_samples, 24u);
  EXPECT_EQ(m.motion_blur_shutter_angle, 90.0f);
}

TEST_F(EntityManagerTest, UpdateTransformWritesOnlyWhatMovedAndRefusesNonFiniteValues) {
  const EntityId layer = manager.create_entity("L", order);
  Transform t;
  t.scale_x = 1.0f + 1e-7f;
  EXPECT_EQ(manager.update_transform(layer, t), (std::pair<bool, std::vector<std::string>>{false, {}}));

  t.position_x = 10.0f;
  t.rotation_radians = 1.0f;
  const auto [changed, names] = manager.update_transform(layer, t);
  EXPECT_TRUE(changed);
  EXPECT_EQ(names, (std::vector<std::string>{"position_x", "rotation_z"}));
  const TransformEffect& transform = *manager.get_transform_effect(layer);
  EXPECT_EQ(transform.position.combined().base().x, 10.0f);
  EXPECT_FLOAT_EQ(transform.rotation.combined().base().z, 57.29578f);

  t.opacity = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(manager.update_transform(layer, t).first);
  EXPECT_EQ(manager.get_transform_effect(layer)->opacity.base(), 1.0f);

  // Without a layer transform one is built after the content: all six named.
  auto& entries = *manager.store.stack(layer);
  entries.erase(entries.begin() + 1);
  t.opacity = 0.5f;
  EXPECT_EQ(manager.update_transform(layer, t).second,
            (std::vector<std::string>{"position_x", "position_y", "rotation_z", "scale_x",
                                      "scale_y", "opacity"}));
  EXPECT_EQ(stack(layer)[1].kind(), LayerComponentKind::LayerTransform);
  EXPECT_EQ(manager.get_transform_effect(layer)->opacity.base(), 0.5f);
}

TEST(CompositionSceneGraphTest, RemovingAParentOrphansChildrenAndDropsEveryOrderEntry) {
  SceneGraph graph;
  const EntityId parent(1, 1), child(2, 1), other(3, 1);
  graph.parents = {{child, parent}, {parent, other}};
  graph.layer_order = {parent, child, parent};
  graph.remove_entity(parent);
  EXPECT_EQ(graph.layer_order, std::vector<EntityId>{child});
  ASSERT_TRUE(graph.parents.contains(child));
  EXPECT_EQ(graph.parents.at(child), std::nullopt);
  EXPECT_FALSE(graph.parents.contains(parent));
}

TEST(CompositionSceneGraphTest, CyclicStoredLinksAreCutAndCyclesDetected) {
  SceneGraph graph;
  const EntityId a(1, 1), b(2, 1), c(3, 1), d(4, 1);
  graph.parents = {{a, b}, {b, c}, {c, a}, {d, a}};
  EXPECT_TRUE(graph.would_create_cycle(d, d));
  const std::vector<EntityId> cut = graph.drop_cyclic_links();
  EXPECT_EQ(cut, std::vector<EntityId>{a});
  EXPECT_EQ(graph.parent_of(a), std::nullopt);
  EXPECT_EQ(graph.parent_of(b), c);
  EXPECT_EQ(graph.parent_of(d), a);
  EXPECT_TRUE(graph.would_create_cycle(a, b));   // b -> c -> a
  EXPECT_TRUE(graph.would_create_cycle(a, d));   // d -> a
  EXPECT_FALSE(graph.would_create_cycle(d, b));  // b -> c -> a, no d
}

}  // namespace
}  // namespace quorble::core
