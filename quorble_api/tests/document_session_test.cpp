#include "api/session/document_session.h"

#include <gtest/gtest.h>

#include "api/session/application.h"
#include "api/session/project_references.h"
#include "command/actions/layer.h"
#include "scratch_folder.h"
#include "session_fixture.h"

namespace quorble::api::session {
namespace {

using test::add_composition;
using test::add_layer;
using test::add_precomp_layer;

DocumentSession session_over(core::Project project, std::optional<std::uint32_t> active) {
  auto session = DocumentSession::new_clean(std::move(project), active);
  EXPECT_TRUE(session);
  return std::move(*session);
}

// A copy: the outcome handed in is usually a temporary, and a reference
// into it would dangle past the statement.
outcome::Applied applied(const tl::expected<ProjectMutationOutcome, diagnostics::AppError>& result) {
  EXPECT_TRUE(result) << (result ? "" : result.error().display_text());
  if (!result || !std::holds_alternative<outcome::Applied>(*result)) {
    ADD_FAILURE() << "not applied";
    return {};
  }
  return std::get<outcome::Applied>(*result);
}

// Runs a command on a composition's own history the way the facade does.
void edit(DocumentSession& session, std::uint32_t composition, const std::string& layer_name) {
  ASSERT_EQ(session.active_composition, composition);
  ASSERT_TRUE(session.active_history.execute(std::make_unique<command::CreateLayerCommand>(layer_name),
                                             session.project.compositions.at(composition)));
}

TEST(DocumentSessionTest, NewSessionIsClean) {
  core::Project project;
  const std::uint32_t a = add_composition(project);
  DocumentSession session = session_over(std::move(project), a);
  const DocumentView view = session.view();
  EXPECT_FALSE(view.dirty);
  EXPECT_EQ(view.change_counter, 1u);
  EXPECT_FALSE(view.undo_label);
  EXPECT_FALSE(view.redo_label);
  EXPECT_NE(session.session_id, session.persistence.document_id);
  EXPECT_EQ(session.session_id.rfind("session-", 0), 0u);

  core::Project other;
  add_composition(other);
  EXPECT_FALSE(DocumentSession::new_clean(std::move(other), 42));
}

TEST(DocumentSessionTest, ConfirmationProtocol) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  const std::uint32_t b = add_composition(project, "B");
  add_precomp_layer(project.compositions.at(a), b);
  DocumentSession session = session_over(std::move(project), a);
  const ProjectMutationRequest request = mutation::DeleteComposition{b};

  auto asked = session.execute_project_mutation(request, std::nullopt);
  ASSERT_TRUE(asked);
  ASSERT_TRUE(std::holds_alternative<outcome::ConfirmationRequired>(*asked));
  const ProjectMutationConfirmation confirmation = std::get<outcome::ConfirmationRequired>(*asked).confirmation;
  EXPECT_EQ(session.persistence.change_counter, 1u);
  EXPECT_EQ(session.project_history.revision, 0u);
  EXPECT_TRUE(session.project.compositions.contains(b));

  // Another edit changes the content revision: the confirmation is stale.
  ASSERT_TRUE(applied(session.execute_project_mutation(mutation::CreateDirectory{"F", std::nullopt}, std::nullopt))
                  .summary.content_changed);
  auto stale = session.execute_project_mutation(request, confirmation);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().code.value, "project.confirmation_stale");

  // A confirmation for another request is stale too.
  auto again = session.execute_project_mutation(request, std::nullopt);
  ASSERT_TRUE(again);
  const auto fresh = std::get<outcome::ConfirmationRequired>(*again).confirmation;
  auto other = session.execute_project_mutation(mutation::DeleteEntries{{}, {composition_item(b)}}, fresh);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().code.value, "project.confirmation_stale");

  EXPECT_TRUE(applied(session.execute_project_mutation(request, fresh)).summary.content_changed);
  EXPECT_FALSE(session.project.compositions.contains(b));
  EXPECT_TRUE(session.project.compositions.at(a).all_entities().empty());
}

TEST(DocumentSessionTest, UnchangedRequestRecordsNothing) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  DocumentSession session = session_over(std::move(project), a);
  const auto& result = applied(session.execute_project_mutation(mutation::RenameComposition{a, "A "}, std::nullopt));
  EXPECT_FALSE(result.summary.content_changed);
  EXPECT_TRUE(session.project_history.undo.empty());
  EXPECT_EQ(session.persistence.change_counter, 1u);
}

TEST(DocumentSessionTest, HistoryKeepsTheNewestSixtyFourEntries) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  DocumentSession session = session_over(std::move(project), a);
  for (int i = 0; i < 65; ++i) {
    applied(session.execute_project_mutation(mutation::CreateDirectory{"F" + std::to_string(i), std::nullopt},
                                             std::nullopt));
  }
  EXPECT_EQ(session.project_history.undo.size(), 64u);
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(session.undo_project_mutation());
  EXPECT_EQ(session.project.directories.size(), 1u);
  auto nothing = session.undo_project_mutation();
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing->content_changed);
  EXPECT_EQ(session.project_history.redo.size(), 64u);

  applied(session.execute_project_mutation(mutation::CreateDirectory{"G", std::nullopt}, std::nullopt));
  EXPECT_TRUE(session.project_history.redo.empty());
  EXPECT_EQ(session.view().undo_label, "project.history.create_directory");
}

TEST(DocumentSessionTest, DeletedCompositionTakesItsHistoryAlong) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  const std::uint32_t b = add_composition(project, "B");
  DocumentSession session = session_over(std::move(project), b);
  edit(session, b, "in b");

  applied(session.execute_project_mutation(mutation::DeleteComposition{b}, std::nullopt));
  EXPECT_EQ(session.active_composition, a);
  EXPECT_EQ(session.active_history.undo_count(), 0u);

  ASSERT_TRUE(session.undo_project_mutation());
  EXPECT_EQ(session.active_composition, b);
  EXPECT_EQ(session.active_history.undo_count(), 1u);
  ASSERT_TRUE(session.redo_project_mutation());
  EXPECT_FALSE(session.composition_histories.contains(b));
  ASSERT_TRUE(session.undo_project_mutation());
  EXPECT_EQ(session.active_history.undo_count(), 1u);
  // The restored history still undoes the layer it recorded.
  ASSERT_TRUE(session.active_history.undo(session.project.compositions.at(b)));
  EXPECT_TRUE(session.project.compositions.at(b).all_entities().empty());
}

TEST(DocumentSessionTest, UndoingACreationParksTheCompositionWithItsEdits) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  DocumentSession session = session_over(std::move(project), a);
  const auto& created = applied(session.execute_project_mutation(mutation::CreateComposition{"B", {}, std::nullopt}, std::nullopt));
  const std::uint32_t b = *created.summary.created_composition;
  edit(session, b, "made later");

  ASSERT_TRUE(session.undo_project_mutation());
  EXPECT_FALSE(session.project.compositions.contains(b));
  EXPECT_EQ(session.active_composition, a);
  ASSERT_TRUE(session.redo_project_mutation());
  EXPECT_EQ(session.active_composition, b);
  EXPECT_EQ(test::layer_names(session.project.compositions.at(b)), (std::vector<std::string>{"made later"}));
  ASSERT_EQ(session.active_history.undo_count(), 1u);
  ASSERT_TRUE(session.active_history.undo(session.project.compositions.at(b)));
  EXPECT_TRUE(session.project.compositions.at(b).all_entities().empty());
}

TEST(DocumentSessionTest, UnrelatedEditsAndRenamesSurviveUndo) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  DocumentSession session = session_over(std::move(project), a);
  applied(session.execute_project_mutation(mutation::RenameComposition{a, "Renamed"}, std::nullopt));
  applied(session.execute_project_mutation(mutation::CreateDirectory{"F", std::nullopt}, std::nullopt));
  edit(session, a, "late");

  ASSERT_TRUE(session.undo_project_mutation());
  ASSERT_TRUE(session.undo_project_mutation());
  const core::Composition& comp = session.project.compositions.at(a);
  EXPECT_EQ(comp.name, "A");
  EXPECT_EQ(test::layer_names(comp), (std::vector<std::string>{"late"}));
  EXPECT_EQ(session.active_history.undo_count(), 1u);
  ASSERT_TRUE(session.redo_project_mutation());
  EXPECT_EQ(session.project.compositions.at(a).name, "Renamed");
  EXPECT_EQ(test::layer_names(session.project.compositions.at(a)), (std::vector<std::string>{"late"}));
}

TEST(DocumentSessionTest, ProjectUndoRefusesToDropLaterEditsOfAChangedComposition) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  core::Composition& comp = project.compositions.at(a);
  const core::EntityId l1 = add_layer(comp, "one");
  const core::EntityId l2 = add_layer(comp, "two");
  DocumentSession session = session_over(std::move(project), a);
  applied(session.execute_project_mutation(mutation::PrecomposeLayers{a, {l1, l2}, "P"}, std::nullopt));
  edit(session, a, "after");
  const core::Project before_undo = session.project.detached_clone();

  auto refused = session.undo_project_mutation();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code.value, "project.history_conflict");
  ASSERT_FALSE(refused.error().sources().empty());
  EXPECT_NE(refused.error().sources().front().find("composition 1"), std::string::npos);
  EXPECT_EQ(test::layer_names(session.project.compositions.at(a)),
            test::layer_names(before_undo.compositions.at(a)));
  EXPECT_EQ(session.project_history.undo.size(), 1u);

  // Without later edits the same undo goes through, and a redo is guarded
  // the same way.
  core::Project fresh;
  const std::uint32_t f = add_composition(fresh, "F");
  const core::EntityId m = add_layer(fresh.compositions.at(f), "m");
  DocumentSession clean = session_over(std::move(fresh), f);
  applied(clean.execute_project_mutation(mutation::PrecomposeLayers{f, {m}, "P"}, std::nullopt));
  ASSERT_TRUE(clean.undo_project_mutation());
  EXPECT_EQ(test::layer_names(clean.project.compositions.at(f)), (std::vector<std::string>{"m"}));
  edit(clean, f, "later");
  auto redo = clean.redo_project_mutation();
  ASSERT_FALSE(redo);
  EXPECT_EQ(redo.error().code.value, "project.history_conflict");
}

TEST(DocumentSessionTest, FailedMutationChangesNothing) {
  test::ScratchFolder folder;
  const auto broken = folder / "broken.png";
  test::write_text(broken, "not an image");
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  DocumentSession session = session_over(std::move(project), a);
  const std::uint64_t next_asset = session.project.assets->next_id();
  const std::uint64_t revision = session.persistence.content_revision;

  auto failed = session.execute_project_mutation(mutation::ImportAsset{broken, std::nullopt, std::nullopt}, std::nullopt);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code.value, "project.mutation_failed");
  EXPECT_EQ(session.project.assets->next_id(), next_asset);
  EXPECT_TRUE(session.project_history.undo.empty());
  EXPECT_EQ(session.persistence.change_counter, 1u);
  ASSERT_TRUE(session.observe_content_revision());
  EXPECT_EQ(session.persistence.content_revision, revision);

  // A project that already nests a composition in itself (a layer edit made
  // it so) takes no further mutation until the cycle is gone.
  add_precomp_layer(session.project.compositions.at(a), a);
  auto cyclic = session.execute_project_mutation(mutation::CreateDirectory{"F", std::nullopt}, std::nullopt);
  ASSERT_FALSE(cyclic);
  EXPECT_EQ(cyclic.error().code.value, "project.precompose_cycle");
  EXPECT_TRUE(session.project.directories.empty());
}

TEST(DocumentSessionTest, PersistenceMarks) {
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  DocumentSession session = session_over(std::move(project), a);
  session.persistence.mark_saved("/p/one.json");
  EXPECT_EQ(session.persistence.change_counter, 2u);
  EXPECT_EQ(session.persistence.document_id.rfind("source-", 0), 0u);
  session.persistence.mark_saved("/p/one.json");
  EXPECT_EQ(session.persistence.change_counter, 2u);
  session.persistence.mark_saved("/p/two.json");
  EXPECT_EQ(session.persistence.change_counter, 3u);

  session.persistence.pending_change = true;
  auto observed = session.observe_content_revision();
  ASSERT_TRUE(observed);
  EXPECT_TRUE(*observed);
  EXPECT_EQ(session.persistence.change_counter, 4u);
  EXPECT_FALSE(session.persistence.pending_change);

  ASSERT_TRUE(session.mark_recovered(std::nullopt));
  EXPECT_TRUE(session.view().dirty);
  EXPECT_TRUE(session.view().recovered);
  EXPECT_FALSE(session.persistence.source_path);
}

TEST(DocumentSessionTest, ViewSortsAndFiltersPlacements) {
  core::Project project;
  const std::uint32_t b = add_composition(project, "B");
  const std::uint32_t a = add_composition(project, "A");
  project.directories.emplace(2, core::ProjectDirectory{2, "same", std::nullopt});
  project.directories.emplace(1, core::ProjectDirectory{1, "same", std::nullopt});
  project.directories.emplace(3, core::ProjectDirectory{3, "alpha", std::nullopt});
  ASSERT_TRUE(project.set_item_directory(composition_item(a), 3));
  project.item_directory_assignments.emplace(asset_item(77), 3);
  DocumentSession session = session_over(std::move(project), b);
  const DocumentView view = session.view();
  ASSERT_EQ(view.compositions.size(), 2u);
  EXPECT_EQ(view.compositions[0].id, b);
  ASSERT_EQ(view.directories.size(), 3u);
  EXPECT_EQ(view.directories[0].id, 3u);
  EXPECT_EQ(view.directories[1].id, 1u);
  EXPECT_EQ(view.item_directories.size(), 1u);
}

}  // namespace
}  // namespace quorble::api::session

namespace quorble::api::session {
namespace {

// Audio files are taken with the duration the caller knows, so their bytes
// need not decode.
struct AudioFiles {
  test::ScratchFolder folder;
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = folder / name;
    test::write_text(path, bytes);
    return path;
  }
};

TEST(DocumentSessionMediaTest, ImportingAKnownFileOnlyPlacesIt) {
  AudioFiles files;
  const auto song = files.write("song.wav", "RIFF-one");
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  project.directories.emplace(1, core::ProjectDirectory{1, "music", std::nullopt});
  DocumentSession session = session_over(std::move(project), a);

  const auto& first = applied(session.execute_project_mutation(mutation::ImportAsset{song, 3.0, std::nullopt}, std::nullopt));
  ASSERT_TRUE(first.summary.selected_item);
  const core::ProjectItemRef item = *first.summary.selected_item;
  const auto asset = session.project.assets->get_asset(*item_asset_id(item));
  ASSERT_TRUE(asset);
  EXPECT_EQ(std::get<core::AudioMetadata>(asset->metadata).duration_secs, 3.0);

  const auto& moved = applied(session.execute_project_mutation(mutation::ImportAsset{song, 3.0, 1}, std::nullopt));
  EXPECT_TRUE(moved.summary.content_changed);
  EXPECT_EQ(moved.summary.selected_item, item);
  EXPECT_EQ(session.project.directory_of_item(item), 1u);
  const auto& again = applied(session.execute_project_mutation(mutation::ImportAsset{song, 3.0, 1}, std::nullopt));
  EXPECT_FALSE(again.summary.content_changed);
  EXPECT_EQ(session.project.assets->all_assets_sorted().size(), 1u);
}

TEST(DocumentSessionMediaTest, RelinkingOntoAnotherAssetsFileMergesThem) {
  AudioFiles files;
  const auto one = files.write("one.wav", "same bytes");
  const auto two = files.write("two.wav", "same bytes");
  core::Project project;
  const std::uint32_t a = add_composition(project, "A");
  DocumentSession session = session_over(std::move(project), a);
  const auto import = [&](const std::filesystem::path& path) {
    return *item_asset_id(*applied(session.execute_project_mutation(mutation::ImportAsset{path, 2.0, std::nullopt},
                                                                     std::nullopt))
                               .summary.selected_item);
  };
  const std::uint64_t first = import(one);
  const std::uint64_t second = import(two);
  test::add_video_layer(session.project.compositions.at(a), std::to_string(first));

  const ProjectMutationRequest relink = mutation::RelinkAsset{first, two, 2.0, RelinkPolicy::RequireMatch};
  auto preview = ProjectUseCases::preview(session.project, relink);
  ASSERT_TRUE(preview) << preview.error().display_text();
  EXPECT_FALSE(preview->requires_confirmation);
  ASSERT_TRUE(preview->relink_impact);
  EXPECT_TRUE(preview->relink_impact->fingerprint_matches);

  const auto& merged = applied(session.execute_project_mutation(relink, std::nullopt));
  EXPECT_EQ(merged.summary.selected_item, asset_item(second));
  EXPECT_FALSE(session.project.assets->get_asset(first));
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(session.project);
  EXPECT_TRUE(index.asset_references.contains(second));
  EXPECT_FALSE(index.asset_references.contains(first));

  // Another file whose bytes differ is refused unless the change is accepted.
  const auto other = files.write("three.wav", "different bytes");
  auto refused = session.execute_project_mutation(mutation::RelinkAsset{second, other, 2.0, RelinkPolicy::RequireMatch},
                                                  std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code.value, "media.relink_fingerprint_mismatch");
  auto asked = session.execute_project_mutation(mutation::RelinkAsset{second, other, 2.0, RelinkPolicy::AcceptChanged},
                                                std::nullopt);
  ASSERT_TRUE(asked);
  EXPECT_TRUE(std::holds_alternative<outcome::ConfirmationRequired>(*asked));
  auto missing = session.execute_project_mutation(
      mutation::RelinkAsset{second, files.folder / "gone.wav", 2.0, RelinkPolicy::AcceptChanged}, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code.value, "media.source_missing");
}

}  // namespace
}  // namespace quorble::api::session
