#include "api/session/project_references.h"

#include <gtest/gtest.h>

#include "session_fixture.h"

namespace quorble::api::session {
namespace {

using test::add_composition;
using test::add_precomp_layer;
using test::add_video_layer;

std::string failure_code(const tl::expected<void, diagnostics::AppError>& result) {
  return result ? std::string("ok") : result.error().code.value;
}

TEST(ProjectReferencesTest, MediaLayerNamesEachDistinctAssetOnce) {
  core::Project project;
  const std::uint32_t comp = add_composition(project);
  const core::EntityId layer = add_video_layer(project.compositions.at(comp), "12", {"12", "13"});
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  ASSERT_EQ(index.asset_references.size(), 2u);
  EXPECT_EQ(index.asset_references.at(12), (std::vector<LayerReference>{{comp, layer}}));
  EXPECT_EQ(index.asset_references.at(13), (std::vector<LayerReference>{{comp, layer}}));
}

TEST(ProjectReferencesTest, AssetIdTextsAreReadStrictly) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> id;
  };
  const Case cases[] = {{"7", 7},           {"+7", 7},
                        {"007", 7},         {"-7", std::nullopt},
                        {" 7", std::nullopt}, {"7 ", std::nullopt},
                        {"", std::nullopt}, {"+", std::nullopt},
                        {"++7", std::nullopt}, {"18446744073709551615", 18446744073709551615ull},
                        {"18446744073709551616", std::nullopt}, {"0x7", std::nullopt}};
  for (const Case& c : cases) {
    core::Project project;
    add_video_layer(project.compositions.at(add_composition(project)), c.text);
    const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
    if (c.id) {
      EXPECT_EQ(index.asset_references.size(), 1u) << c.text;
      EXPECT_TRUE(index.asset_references.contains(*c.id)) << c.text;
    } else {
      EXPECT_TRUE(index.asset_references.empty()) << c.text;
    }
  }
}

TEST(ProjectReferencesTest, PrecompositionKeyframesReferenceEveryNamedComposition) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  const std::uint32_t b = add_composition(project, "B");
  const std::uint32_t c = add_composition(project, "C");
  const core::EntityId layer = add_precomp_layer(project.compositions.at(a), b, {c, b});
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  EXPECT_EQ(index.composition_references.at(b), (std::vector<LayerReference>{{a, layer}}));
  EXPECT_EQ(index.composition_references.at(c), (std::vector<LayerReference>{{a, layer}}));
  EXPECT_TRUE(validate_project_invariants(project));
}

TEST(ProjectReferencesTest, InvariantsReportTheFirstBrokenRule) {
  core::Project empty;
  EXPECT_EQ(failure_code(validate_project_invariants(empty)), "project.last_composition");

  core::Project one;
  add_composition(one);
  EXPECT_EQ(failure_code(validate_project_invariants(one)), "ok");

  core::Project self;
  const std::uint32_t s = add_composition(self);
  add_precomp_layer(self.compositions.at(s), s);
  EXPECT_EQ(failure_code(validate_project_invariants(self)), "project.precompose_cycle");

  core::Project mutual;
  const std::uint32_t a = add_composition(mutual);
  const std::uint32_t b = add_composition(mutual);
  add_precomp_layer(mutual.compositions.at(a), b);
  add_precomp_layer(mutual.compositions.at(b), a);
  EXPECT_EQ(failure_code(validate_project_invariants(mutual)), "project.precompose_cycle");

  core::Project dangling;
  add_precomp_layer(dangling.compositions.at(add_composition(dangling)), 99);
  EXPECT_EQ(failure_code(validate_project_invariants(dangling)), "project.reference_missing");

  core::Project missing_folder;
  const std::uint32_t m = add_composition(missing_folder);
  missing_folder.item_directory_assignments.emplace(composition_item(m), 5);
  const auto folder_result = validate_project_invariants(missing_folder);
  EXPECT_EQ(failure_code(folder_result), "project.invalid_target");
  EXPECT_EQ(folder_result.error().message_key, "project.directory_missing");

  core::Project looping;
  add_composition(looping);
  looping.directories.emplace(1, core::ProjectDirectory{1, "a", 2});
  looping.directories.emplace(2, core::ProjectDirectory{2, "b", 1});
  EXPECT_EQ(failure_code(validate_project_invariants(looping)), "project.directory_cycle");
}

TEST(ProjectReferencesTest, DeepNestingChainIsWalkedWithoutRecursion) {
  // Each composition nests the next; the last one closes the loop.
  const std::uint32_t depth = 5000;
  std::map<std::uint32_t, std::vector<std::uint32_t>> edges;
  std::vector<std::uint32_t> starts;
  for (std::uint32_t id = 1; id <= depth; ++id) {
    starts.push_back(id);
    if (id < depth) edges[id].push_back(id + 1);
  }
  EXPECT_FALSE(has_precomposition_cycle(edges, starts));
  edges[depth].push_back(1);
  EXPECT_TRUE(has_precomposition_cycle(edges, starts));

  // The same through real compositions: a long but acyclic chain is valid.
  core::Project project;
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 100; ++i) ids.push_back(add_composition(project));
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) add_precomp_layer(project.compositions.at(ids[i]), ids[i + 1]);
  EXPECT_TRUE(validate_project_invariants(project));
  add_precomp_layer(project.compositions.at(ids.back()), ids.front());
  EXPECT_EQ(failure_code(validate_project_invariants(project)), "project.precompose_cycle");
}

TEST(ProjectReferencesTest, DirectoryMoveRefusesItselfAndDescendants) {
  core::Project project;
  add_composition(project);
  project.directories.emplace(1, core::ProjectDirectory{1, "top", std::nullopt});
  project.directories.emplace(2, core::ProjectDirectory{2, "mid", 1});
  project.directories.emplace(3, core::ProjectDirectory{3, "leaf", 2});
  EXPECT_EQ(failure_code(validate_directory_move(project, 1, 1)), "project.directory_cycle");
  EXPECT_EQ(failure_code(validate_directory_move(project, 1, 3)), "project.directory_cycle");
  EXPECT_EQ(failure_code(validate_directory_move(project, 3, 1)), "ok");
  EXPECT_EQ(failure_code(validate_directory_move(project, 1, std::nullopt)), "ok");
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  EXPECT_EQ(index.child_directories.at(1), (std::vector<std::uint64_t>{2}));
}

}  // namespace
}  // namespace quorble::api::session
