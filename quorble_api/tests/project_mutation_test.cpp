#include <gtest/gtest.h>

#include <functional>

#include "api/session/mutation_apply.h"
#include "api/session/mutation_preview.h"
#include "api/session/mutation_request.h"
#include "session_fixture.h"

namespace quorble::api::session {
namespace {

using test::add_composition;
using test::add_layer;
using test::add_precomp_layer;
using test::add_video_layer;
using test::layer_names;

TEST(MutationRequestTest, FingerprintFollowsEveryField) {
  const core::EntityId l1{1, 1};
  const core::EntityId l3{3, 1};
  const std::vector<std::function<ProjectMutationRequest()>> requests = {
      [] { return mutation::RenameComposition{1, "Comp"}; },
      [] { return mutation::RenameComposition{1, "Comp "}; },
      [] { return mutation::RenameComposition{2, "Comp"}; },
      [] { return mutation::CreateDirectory{"F", std::nullopt}; },
      [] { return mutation::CreateDirectory{"F", 0}; },
      [] { return mutation::MoveProjectEntries{{1, 2}, {}, std::nullopt}; },
      [] { return mutation::MoveProjectEntries{{2, 1}, {}, std::nullopt}; },
      [] { return mutation::DeleteEntries{{}, {composition_item(1)}}; },
      [] { return mutation::DeleteEntries{{}, {asset_item(1)}}; },
      [=] { return mutation::PrecomposeLayers{1, {l1, l3}, "P"}; },
      [=] { return mutation::PrecomposeLayers{1, {l3, l1}, "P"}; },
      [] { return mutation::ImportAsset{"/a/b.png", std::nullopt, std::nullopt}; },
      [] { return mutation::ImportAsset{"/a/b.png", 0.0, std::nullopt}; },
      [] { return mutation::RelinkAsset{4, "/a/b.png", std::nullopt, RelinkPolicy::RequireMatch}; },
      [] { return mutation::RelinkAsset{4, "/a/b.png", std::nullopt, RelinkPolicy::AcceptChanged}; },
      [] { return mutation::DuplicateComposition{1}; },
      [] { return mutation::DeleteComposition{1}; },
  };
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const std::uint64_t fingerprint = requests[i]().fingerprint();
    EXPECT_EQ(fingerprint, requests[i]().fingerprint()) << i;
    EXPECT_TRUE(seen.insert(fingerprint).second) << i;
  }
  // Equal paths written differently are the same request.
  EXPECT_EQ(ProjectMutationRequest(mutation::ImportAsset{"/a/./b.png", std::nullopt, std::nullopt}).fingerprint(),
            ProjectMutationRequest(mutation::ImportAsset{"/a/b.png", std::nullopt, std::nullopt}).fingerprint());
}

TEST(MutationRequestTest, LabelsFollowTheKind) {
  EXPECT_EQ(history_label(mutation::CreateComposition{}), "project.history.create_composition");
  EXPECT_EQ(history_label(mutation::PrecomposeLayers{}), "project.history.precompose_layers");
  EXPECT_EQ(history_label(mutation::RelinkAsset{}), "project.history.relink_asset");
}

std::string preview_error(const core::Project& project, const ProjectMutationRequest& request) {
  auto preview = ProjectUseCases::preview(project, request);
  if (preview) return "ok";
  return preview.error().code.value + "/" + preview.error().message_key;
}

TEST(MutationPreviewTest, ValidationRefusesWithTheKindsErrors) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  const std::uint32_t b = add_composition(project, "B");
  const core::EntityId layer = add_layer(project.compositions.at(a), "L");
  test::add_image_asset(project, 5, "/nowhere/x.png");
  project.directories.emplace(1, core::ProjectDirectory{1, "top", std::nullopt});
  project.directories.emplace(2, core::ProjectDirectory{2, "sub", 1});

  struct Case {
    ProjectMutationRequest request;
    std::string expected;
  };
  const Case cases[] = {
      {mutation::CreateComposition{"   ", {}, std::nullopt}, "project.invalid_name/project.name_required"},
      {mutation::CreateComposition{"X", {}, 9}, "project.invalid_target/project.directory_missing"},
      {mutation::RenameComposition{7, "X"}, "project.invalid_target/project.composition_missing"},
      {mutation::DeleteComposition{a}, "ok"},
      {mutation::PrecomposeLayers{a, {}, "P"}, "project.invalid_target/project.layers_missing"},
      {mutation::PrecomposeLayers{b, {layer}, "P"}, "project.invalid_target/project.layers_missing"},
      {mutation::PrecomposeLayers{a, {layer}, ""}, "project.invalid_name/project.name_required"},
      {mutation::PrecomposeLayers{a, {layer}, "   "}, "project.invalid_name/project.name_required"},
      // Names a project file could not hold.
      {mutation::CreateComposition{"Main\xFF", {}, std::nullopt}, "project.invalid_name/project.name_required"},
      {mutation::RenameComposition{a, "\xC3"}, "project.invalid_name/project.name_required"},
      {mutation::PrecomposeLayers{a, {layer}, "P\xED\xA0\x80"}, "project.invalid_name/project.name_required"},
      {mutation::CreateDirectory{"\xFF", std::nullopt}, "project.invalid_name/project.name_required"},
      {mutation::RenameDirectory{1, "top\xFF"}, "project.invalid_name/project.name_required"},
      {mutation::RenameAsset{5, "x\xFF"}, "project.invalid_name/project.name_required"},
      {mutation::MoveDirectory{1, 2}, "project.directory_cycle/project.directory_cycle"},
      {mutation::MoveDirectory{1, 1}, "project.directory_cycle/project.directory_cycle"},
      {mutation::MoveDirectory{2, std::nullopt}, "ok"},
      {mutation::DeleteEntries{{}, {}}, "project.invalid_target/project.item_missing"},
      {mutation::DeleteEntries{{}, {asset_item(5), asset_item(5)}}, "project.invalid_target/project.mutation_invalid"},
      {mutation::DeleteEntries{{1}, {composition_item(a), composition_item(b)}},
       "project.last_composition/project.last_composition"},
      {mutation::DeleteEntries{{}, {asset_item(6)}}, "project.invalid_target/project.item_missing"},
      {mutation::RenameAsset{6, "x"}, "project.asset_missing/project.asset_missing"},
      {mutation::ImportAsset{"/definitely/not/here.png", std::nullopt, std::nullopt},
       "media.source_missing/media.source_missing"},
      {mutation::ImportAsset{"/", std::nullopt, std::nullopt}, "media.source_missing/media.source_missing"},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_error(project, c.request), c.expected) << int(c.request.kind_index());

  core::Project single;
  const std::uint32_t only = add_composition(single);
  EXPECT_EQ(preview_error(single, mutation::DeleteComposition{only}), "project.last_composition/project.last_composition");
}

TEST(MutationPreviewTest, ImpactCountsAndConfirmation) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  const std::uint32_t b = add_composition(project, "B");
  add_precomp_layer(project.compositions.at(a), b);
  add_video_layer(project.compositions.at(a), "5");
  test::add_image_asset(project, 5, "/x/5.png");
  test::add_image_asset(project, 6, "/x/6.png");
  project.directories.emplace(1, core::ProjectDirectory{1, "top", std::nullopt});
  project.directories.emplace(2, core::ProjectDirectory{2, "empty", std::nullopt});
  project.directories.emplace(3, core::ProjectDirectory{3, "sub", 1});
  ASSERT_TRUE(project.set_item_directory(asset_item(6), 1));

  auto deleting_used = ProjectUseCases::preview(project, mutation::DeleteComposition{b});
  ASSERT_TRUE(deleting_used);
  EXPECT_EQ(deleting_used->layers, 1u);
  EXPECT_TRUE(deleting_used->requires_confirmation);
  EXPECT_EQ(deleting_used->message_key, "project.confirm_delete_composition");

  auto deleting_unused = ProjectUseCases::preview(project, mutation::DeleteComposition{a});
  ASSERT_TRUE(deleting_unused);
  EXPECT_FALSE(deleting_unused->requires_confirmation);
  EXPECT_EQ(deleting_unused->message_key, "project.confirm_delete_composition");

  auto full_folder = ProjectUseCases::preview(project, mutation::DeleteDirectory{1});
  ASSERT_TRUE(full_folder);
  EXPECT_EQ(full_folder->directories, 2u);
  EXPECT_EQ(full_folder->items, 1u);
  EXPECT_TRUE(full_folder->requires_confirmation);
  auto empty_folder = ProjectUseCases::preview(project, mutation::DeleteDirectory{2});
  ASSERT_TRUE(empty_folder);
  EXPECT_FALSE(empty_folder->requires_confirmation);

  auto entries = ProjectUseCases::preview(project, mutation::DeleteEntries{{2}, {asset_item(5), composition_item(b)}});
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->directories, 1u);
  EXPECT_EQ(entries->items, 2u);
  EXPECT_EQ(entries->compositions, 1u);
  EXPECT_EQ(entries->assets, 1u);
  EXPECT_EQ(entries->layers, 2u);
  EXPECT_TRUE(entries->requires_confirmation);

  auto remove_used = ProjectUseCases::preview(project, mutation::RemoveAsset{5});
  ASSERT_TRUE(remove_used);
  EXPECT_TRUE(remove_used->requires_confirmation);
  EXPECT_EQ(remove_used->message_key, "project.confirm_remove_asset");
}

ProbedMedia probed(core::AssetType type, core::AssetMetadata metadata, std::uint64_t size, std::uint64_t hash) {
  ProbedMedia media;
  media.type = type;
  media.metadata = std::move(metadata);
  media.fingerprint.size_bytes = size;
  media.fingerprint.sampled_content_hash = hash;
  media.fingerprint.modified_unix_nanos = 999;
  return media;
}

core::ProjectAsset recorded(core::AssetType type, core::AssetMetadata metadata, std::uint64_t size, std::uint64_t hash) {
  core::ProjectAsset asset;
  asset.id = 1;
  asset.asset_type = type;
  asset.metadata = std::move(metadata);
  asset.source_fingerprint = core::MediaSourceFingerprint{size, 1, hash};
  return asset;
}

core::VideoMetadata video(std::uint32_t w, double duration, std::string codec) {
  core::VideoMetadata v;
  v.width = w;
  v.height = 100;
  v.duration_secs = duration;
  v.codec = std::move(codec);
  return v;
}

TEST(MutationPreviewTest, RelinkDecisionTable) {
  using core::AssetType;
  using enum RelinkPolicy;
  const core::ProjectAsset image = recorded(AssetType::Image, core::ImageMetadata{10, 10}, 100, 7);
  const core::ProjectAsset clip = recorded(AssetType::Video, video(10, 10.0004, "h264"), 100, 7);
  struct Case {
    const char* what;
    const core::ProjectAsset& asset;
    ProbedMedia candidate;
    RelinkPolicy policy;
    // "confirm", "apply" or "refuse".
    const char* expected;
  };
  const Case cases[] = {
      {"same image bytes, new time", image, probed(AssetType::Image, core::ImageMetadata{10, 10}, 100, 7), RequireMatch,
       "apply"},
      {"same bytes, codec differs", clip, probed(AssetType::Video, video(10, 10.0001, "hevc"), 100, 7), RequireMatch,
       "confirm"},
      {"other file, same facts", image, probed(AssetType::Image, core::ImageMetadata{10, 10}, 200, 8), RequireMatch,
       "refuse"},
      {"other file, same facts, accepted", image, probed(AssetType::Image, core::ImageMetadata{10, 10}, 200, 8),
       AcceptChanged, "confirm"},
      {"same bytes, longer now", clip, probed(AssetType::Video, video(10, 11.0, "h264"), 100, 7), RequireMatch,
       "confirm"},
      {"other file, other size", image, probed(AssetType::Image, core::ImageMetadata{20, 10}, 200, 8), RequireMatch,
       "refuse"},
      {"other file, other size, accepted", image, probed(AssetType::Image, core::ImageMetadata{20, 10}, 200, 8),
       AcceptChanged, "confirm"},
      {"same video, durations round alike", clip, probed(AssetType::Video, video(10, 10.0001, "h264"), 100, 7),
       RequireMatch, "apply"},
  };
  for (const Case& c : cases) {
    auto decision = classify_relink(c.asset, c.candidate, c.policy);
    std::string got = !decision ? decision.error().code.value
                                : (decision->requires_confirmation ? "confirm" : "apply");
    if (got == "media.relink_fingerprint_mismatch") got = "refuse";
    EXPECT_EQ(got, c.expected) << c.what;
    if (decision && decision->requires_confirmation) {
      EXPECT_EQ(decision->message_key, "project.confirm_relink_changed_media") << c.what;
    }
  }
  auto same = classify_relink(clip, probed(AssetType::Video, video(10, 10.0001, "h264"), 100, 7), RequireMatch);
  ASSERT_TRUE(same);
  EXPECT_FALSE(same->impact.duration_changed);
  EXPECT_TRUE(same->impact.fingerprint_matches);
  EXPECT_EQ(same->impact.source_identity, core::MediaSourceFingerprint({100, 999, 7}).identity_hash());
}

// Applies a request to the project directly, as the session does to its copy.
ProjectMutationSummary apply(core::Project& project, const ProjectMutationRequest& request) {
  ProjectMutationSummary summary;
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  auto applied = apply_request(request, project, index, summary);
  EXPECT_TRUE(applied) << (applied ? "" : applied.error().text());
  return summary;
}

// The names the layers' metadata gives, in stack order.
std::vector<std::string> metadata_names(const core::Composition& composition) {
  std::vector<std::string> names;
  for (const core::EntityId layer : composition.scene_graph.layer_order) {
    names.push_back(composition.get_layer(layer) != nullptr ? composition.get_layer(layer)->name : "?");
  }
  return names;
}

TEST(MutationApplyTest, PrecomposeKeepsOrderAndParents) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  core::Composition& comp = project.compositions.at(a);
  // Added bottom first: the stack reads L0 (top), L1, L2, L3.
  const core::EntityId l3 = add_layer(comp, "L3");
  const core::EntityId l2 = add_layer(comp, "L2");
  const core::EntityId l1 = add_layer(comp, "L1");
  add_layer(comp, "L0");
  ASSERT_TRUE(comp.set_parent(l1, l3));
  ASSERT_TRUE(comp.set_parent(l2, l1));

  const ProjectMutationSummary summary = apply(project, mutation::PrecomposeLayers{a, {l3, l1}, " Nested "});
  ASSERT_TRUE(summary.created_composition);
  const core::Composition& source = project.compositions.at(a);
  EXPECT_EQ(layer_names(source), (std::vector<std::string>{"L0", "Nested", "L2"}));
  ASSERT_TRUE(summary.selected_layer);
  EXPECT_EQ(source.scene_graph.layer_order[1], *summary.selected_layer);
  // The unselected child of a selected layer hangs from the new layer.
  EXPECT_EQ(source.get_parent(l2), summary.selected_layer);
  EXPECT_EQ(summary.active_composition, a);

  const core::Composition& nested = project.compositions.at(*summary.created_composition);
  EXPECT_EQ(nested.name, "Nested");
  EXPECT_EQ(layer_names(nested), (std::vector<std::string>{"L1", "L3"}));
  // Every reader sees one name per layer, the new layer's included.
  EXPECT_EQ(metadata_names(source), layer_names(source));
  EXPECT_EQ(metadata_names(nested), layer_names(nested));
  const core::EntityId new_l1 = nested.scene_graph.layer_order[0];
  const core::EntityId new_l3 = nested.scene_graph.layer_order[1];
  EXPECT_EQ(nested.get_parent(new_l1), new_l3);
  const core::Content* content = source.entity_manager.get_content(*summary.selected_layer);
  ASSERT_NE(content, nullptr);
  ASSERT_NE(content->get_if<core::PrecompositionContent>(), nullptr);
  EXPECT_EQ(content->get_if<core::PrecompositionContent>()->composition_id.base(), *summary.created_composition);
  EXPECT_TRUE(validate_project_invariants(project));
}

TEST(MutationApplyTest, RenamingToTheSameTrimmedNameChangesNothing) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  test::add_image_asset(project, 5, "/x/5.png");
  project.directories.emplace(1, core::ProjectDirectory{1, "top", std::nullopt});
  project.assets->rename_asset(5, "pic");
  for (const ProjectMutationRequest& request :
       {ProjectMutationRequest(mutation::RenameComposition{a, " A "}),
        ProjectMutationRequest(mutation::RenameDirectory{1, "top\t"}),
        ProjectMutationRequest(mutation::RenameAsset{5, " pic"}),
        ProjectMutationRequest(mutation::MoveDirectory{1, std::nullopt}),
        ProjectMutationRequest(mutation::MoveProjectEntries{{1}, {composition_item(a)}, std::nullopt})}) {
    EXPECT_FALSE(apply(project, request).content_changed) << int(request.kind_index());
  }
}

TEST(MutationApplyTest, DeletingNestedFoldersMovesEverythingOut) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  const std::uint32_t b = add_composition(project, "B");
  project.directories.emplace(1, core::ProjectDirectory{1, "root", std::nullopt});
  project.directories.emplace(2, core::ProjectDirectory{2, "outer", 1});
  project.directories.emplace(3, core::ProjectDirectory{3, "inner", 2});
  ASSERT_TRUE(project.set_item_directory(composition_item(a), 2));
  ASSERT_TRUE(project.set_item_directory(composition_item(b), 3));
  apply(project, mutation::DeleteEntries{{2, 3}, {}});
  EXPECT_FALSE(project.directories.contains(2));
  EXPECT_FALSE(project.directories.contains(3));
  EXPECT_EQ(project.directory_of_item(composition_item(a)), 1u);
  EXPECT_EQ(project.directory_of_item(composition_item(b)), 1u);
}

TEST(MutationApplyTest, DeletingANestedCompositionRemovesItsPrecompositionLayers) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  const std::uint32_t b = add_composition(project, "B");
  const core::EntityId keep = add_layer(project.compositions.at(a), "keep");
  add_precomp_layer(project.compositions.at(a), b);
  const ProjectMutationSummary summary = apply(project, mutation::DeleteComposition{b});
  EXPECT_FALSE(project.compositions.contains(b));
  EXPECT_EQ(project.compositions.at(a).all_entities(), (std::vector<core::EntityId>{keep}));
  EXPECT_EQ(summary.active_composition, a);
}

}  // namespace
}  // namespace quorble::api::session
