#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/project/project.h"

namespace quorble::core {
namespace {

std::string persistent_id(const Composition& c, EntityId layer) {
  return c.entity_manager.store.entities.get(layer)->persistent_id;
}

TEST(ProjectModelTest, FirstCompositionIsLastOpenedAndRemovalPicksTheSmallestLeft) {
  Project p;
  const auto a = p.create_composition("A", {});
  const auto b = p.create_composition("B", {});
  const auto c = p.create_composition("C", {});
  EXPECT_EQ(p.last_opened_composition_id, a);
  p.last_opened_composition_id = b;
  ASSERT_TRUE(p.remove_composition(b));
  EXPECT_EQ(p.last_opened_composition_id, a);
  ASSERT_TRUE(p.remove_composition(a));
  EXPECT_EQ(p.last_opened_composition_id, c);
  ASSERT_TRUE(p.remove_composition(c));
  EXPECT_FALSE(p.last_opened_composition_id);
  EXPECT_FALSE(p.remove_composition(c));
}

TEST(ProjectModelTest, CompositionsShareTheProjectRegistry) {
  Project p;
  const auto id = p.create_composition("A", {});
  Composition outsider;
  outsider.id = 9;
  ASSERT_TRUE(p.insert_composition(std::move(outsider)));
  EXPECT_EQ(p.compositions.at(id).asset_manager, p.assets);
  EXPECT_EQ(p.compositions.at(9).asset_manager, p.assets);
}

TEST(ProjectModelTest, InsertionRaisesTheCounterAndRefusesBadIds) {
  Project p;
  p.create_composition("A", {});
  p.create_composition("B", {});
  Composition seven;
  seven.id = 7;
  ASSERT_TRUE(p.insert_composition(seven));
  EXPECT_EQ(p.next_composition_id, 8u);
  EXPECT_EQ(p.create_composition("C", {}), 8u);

  EXPECT_EQ(p.insert_composition(seven).error().message, "duplicate composition id 7");
  Composition zero;
  EXPECT_EQ(p.insert_composition(zero).error().message,
            "composition id 0 is reserved for detached test data");
  EXPECT_EQ(p.require_composition_mut(99).error().message, "composition 99 not found");
}

TEST(ProjectModelTest, CounterAtTheTopNeverReplacesAComposition) {
  Project p;
  Composition top;
  top.id = std::numeric_limits<std::uint32_t>::max();
  top.name = "Top";
  ASSERT_TRUE(p.insert_composition(top));
  EXPECT_EQ(p.next_composition_id, top.id);
  const auto fresh = p.create_composition("Fresh", {});
  EXPECT_NE(fresh, top.id);
  const auto dup = p.duplicate_composition(top.id);
  ASSERT_TRUE(dup);
  EXPECT_NE(*dup, top.id);
  EXPECT_NE(*dup, fresh);
  EXPECT_EQ(p.compositions.at(top.id).name, "Top");
  EXPECT_EQ(p.compositions.size(), 3u);
}

TEST(ProjectModelTest, DuplicatesAreNamedInTurnAndLandInTheSourceFolder) {
  Project p;
  const auto intro = p.create_composition("Intro", {});
  Composition& source = p.compositions.at(intro);
  const EntityId layer = source.create_entity("Title");
  const std::string old_uuid = persistent_id(source, layer);
  p.directories[4] = ProjectDirectory{4, "Scenes", std::nullopt};
  ASSERT_TRUE(p.set_item_directory(ProjectItemRef::composition(intro), 4));

  std::vector<std::string> names;
  std::uint32_t first_copy = 0;
  for (int i = 0; i < 3; ++i) {
    const auto id = p.duplicate_composition(intro);
    ASSERT_TRUE(id);
    if (i == 0) first_copy = *id;
    names.push_back(p.compositions.at(*id).name);
    EXPECT_EQ(p.directory_of_item(ProjectItemRef::composition(*id)), 4u);
    const std::string uuid = persistent_id(p.compositions.at(*id), layer);
    EXPECT_NE(uuid, old_uuid);
    EXPECT_EQ(uuid.size(), 36u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Intro copy", "Intro copy 2", "Intro copy 3"}));
  const auto copy_of_copy = p.duplicate_composition(first_copy);
  EXPECT_EQ(p.compositions.at(*copy_of_copy).name, "Intro copy copy");
  EXPECT_EQ(p.last_opened_composition_id, intro);

  const std::uint32_t counter = p.next_composition_id;
  EXPECT_EQ(p.duplicate_composition(1234).error().message, "composition 1234 not found");
  EXPECT_EQ(p.next_composition_id, counter);
}

TEST(ProjectModelTest, FromCompositionKeepsItsRegistryAndGivesIdZeroOne) {
  Composition c;
  const auto registry = c.asset_manager;
  const Project p = Project::from_composition(std::move(c));
  ASSERT_EQ(p.compositions.size(), 1u);
  EXPECT_TRUE(p.compositions.contains(1));
  EXPECT_EQ(p.last_opened_composition_id, 1u);
  EXPECT_EQ(p.next_composition_id, 2u);
  EXPECT_EQ(p.assets, registry);
}

TEST(ProjectModelTest, FolderOperations) {
  Project p;
  const auto comp = p.create_composition("A", {});
  for (std::uint64_t id : {1, 2, 3}) p.directories[id] = ProjectDirectory{id, "F", std::nullopt};
  ASSERT_TRUE(p.move_directory(2, 1));
  ASSERT_TRUE(p.move_directory(3, 2));

  struct Case {
    std::uint64_t folder;
    std::optional<std::uint64_t> parent;
    std::string error;
  };
  const std::vector<Case> cases = {
      {1, 1, "directory move would create a cycle"},
      {1, 3, "directory move would create a cycle"},
      {9, std::nullopt, "directory 9 not found"},
      {1, 9, "directory parent 9 not found"},
  };
  for (const auto& c : cases) {
    const auto r = p.move_directory(c.folder, c.parent);
    ASSERT_FALSE(r) << c.folder;
    EXPECT_EQ(r.error().message, c.error);
  }
  EXPECT_EQ(p.directories.at(1).parent_id, std::nullopt);
  ASSERT_TRUE(p.move_directory(3, std::nullopt));

  // At the root already: nothing to do, and no error.
  EXPECT_TRUE(p.set_item_directory(ProjectItemRef::composition(comp), std::nullopt));
  EXPECT_EQ(p.set_item_directory(ProjectItemRef::composition(77), std::nullopt).error().message,
            "project item does not exist");
  EXPECT_EQ(p.set_item_directory(ProjectItemRef::asset(5), 1).error().message,
            "project item does not exist");
  EXPECT_EQ(p.set_item_directory(ProjectItemRef::composition(comp), 8).error().message,
            "directory 8 not found");

  const auto asset = p.assets->import_audio("/media/song.wav", AudioMetadata{1.0, 44100, 2});
  ASSERT_TRUE(p.set_item_directory(ProjectItemRef::asset(asset), 3));
  EXPECT_EQ(p.remove_directory(3).error().message, "directory 3 is not empty");
  EXPECT_EQ(p.remove_directory(1).error().message, "directory 1 is not empty");

  p.remap_asset_id(asset, 40);
  EXPECT_EQ(p.directory_of_item(ProjectItemRef::asset(40)), 3u);
  EXPECT_FALSE(p.directory_of_item(ProjectItemRef::asset(asset)));
  p.item_directory_assignments.clear();
  EXPECT_TRUE(p.remove_directory(3));
  EXPECT_FALSE(p.directories.contains(3));
}

TEST(ProjectModelTest, CloneSharesTheRegistryAndDetachedCloneDoesNot) {
  Project p;
  p.create_composition("A", {});
  const auto id = p.assets->import_audio("/media/a.wav", AudioMetadata{});

  Project shared = p.clone();
  ASSERT_TRUE(shared.assets->rename_asset(id, "through copy"));
  EXPECT_EQ(p.assets->get_asset(id)->name, "through copy");

  Project detached = p.detached_clone();
  ASSERT_TRUE(detached.assets->rename_asset(id, "detached"));
  EXPECT_EQ(p.assets->get_asset(id)->name, "through copy");
  EXPECT_EQ(detached.compositions.begin()->second.asset_manager, detached.assets);
  EXPECT_NE(detached.assets, p.assets);
}

class ProjectFrameHashTest : public ::testing::Test {
 protected:
  // A precomposition layer in `parent` showing `child`, active for 10 s.
  EntityId nest(std::uint32_t parent, std::uint32_t child, float time_offset = 0.0f) {
    Composition& c = p.compositions.at(parent);
    const EntityId layer = c.create_entity("Nested");
    LayerMetadata m = *c.get_layer(layer);
    m.start_time = 0.0;
    m.duration = 10.0;
    EXPECT_TRUE(c.set_layer(layer, m));
    PrecompositionContent precomp;
    precomp.composition_id = Property<std::uint32_t>(child);
    precomp.time_offset = Property<float>(time_offset);
    c.set_content(layer, Content(precomp));
    return layer;
  }
  Project p;
};

TEST_F(ProjectFrameHashTest, SelfNestingAndMissingCompositionsHashInFiniteTime) {
  const auto a = p.create_composition("A", {});
  nest(a, a);
  const auto h1 = p.compute_frame_version_hash(a, 1.0);
  EXPECT_EQ(h1, p.compute_frame_version_hash(a, 1.0));

  const auto b = p.create_composition("B", {});
  nest(b, 999);
  Hasher expected;
  expected.write_u64(p.compositions.at(b).compute_frame_version_hash(1.0));
  expected.write_u32(999);
  EXPECT_EQ(p.compute_frame_version_hash(b, 1.0), expected.finish());
}

TEST_F(ProjectFrameHashTest, NestedCompositionIsVisitedAtItsLocalTime) {
  CompositionConfig config;
  config.frame_rate = 10;
  const auto parent = p.create_composition("Parent", config);
  const auto child = p.create_composition("Child", config);
  const EntityId layer = nest(parent, child, -0.5f);

  // The child is visited at 1.04 snapped to 1.0, minus the offset: 1.5.
  Hasher expected;
  expected.write_u64(p.compositions.at(parent).compute_frame_version_hash(1.04));
  expected.write_u64(p.compositions.at(child).compute_frame_version_hash(1.5));
  EXPECT_EQ(p.compute_frame_version_hash(parent, 1.04), expected.finish());

  const auto before = p.compute_frame_version_hash(parent, 1.0);
  Composition& c = p.compositions.at(parent);
  auto content = *c.get_content_raw(layer);
  content.get_if<PrecompositionContent>()->time_stretch = Property<float>(0.0f);
  c.set_content(layer, content);
  EXPECT_NE(p.compute_frame_version_hash(parent, 1.0), before);
}

}  // namespace
}  // namespace quorble::core
