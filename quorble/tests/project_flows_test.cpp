// Editor intents, prompt answers, mutation results and the project file
// flows: the title rules alone, the rest through the whole editor in its
// window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "api/project/project_io.h"
#include "api/session/mutation_request.h"
#include "app/project_title.h"
#include "app_harness.h"
#include "core/composition/composition.h"

namespace quorble::app::testing {
namespace {

namespace pf = editor_state::project_file;
namespace intent = editor_state::editor_intent;

TEST(ProjectTitleTest, StemsKeepAllButTheLastExtension) {
  struct Case {
    const char* path;
    std::optional<std::string> stem;
  };
  const Case cases[] = {
      {"/p/a.b.quorble", "a.b"}, {"/p/.hidden", ".hidden"}, {"/p/plain", "plain"},
      {"/p/x.", "x"},            {"/p/dir/", std::nullopt}, {"/", std::nullopt},
      {"/p/..", std::nullopt},   {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(project_file_stem(c.path), c.stem) << c.path;
}

TEST(ProjectTitleTest, TitlesFollowTheSavedNameOrTheComposition) {
  EXPECT_EQ(project_window_title("/p/a.b.quorble", "Main", false), "a.b - Quorble");
  EXPECT_EQ(project_window_title("/p/.hidden", "Main", true), ".hidden* - Quorble");
  // Untitled: the active composition's name, even an empty one.
  EXPECT_EQ(project_window_title(std::nullopt, "Main", true), "Main* - Quorble");
  EXPECT_EQ(project_window_title(std::nullopt, "", false), " - Quorble");
  EXPECT_EQ(project_window_title(std::nullopt, std::nullopt, true), "Untitled* - Quorble");
  // A blank stem does not name the document.
  EXPECT_EQ(project_window_title("/p/  .quorble", "Main", false), "Main - Quorble");
  // Invalid bytes are replaced, not passed to the window.
  EXPECT_EQ(project_window_title("/p/a\xff.quorble", std::nullopt, false), "a\xEF\xBF\xBD - Quorble");
}

#define SKIP_WITHOUT_DISPLAY()                                             \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why

std::filesystem::path temp_dir() {
  auto dir = std::filesystem::temp_directory_path() / ("quorble-flows-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

std::string window_title(AppHarness& h) { return SDL_GetWindowTitle(h.window()); }

// Makes the document dirty through a queued project change.
void add_composition(AppHarness& h, std::string name) {
  api::session::mutation::CreateComposition create;
  create.name = std::move(name);
  create.settings = h.app().application.composition().config;
  h.app().state.intents.emplace_back(intent::ProjectMutation{std::move(create), std::nullopt});
  h.step();
}

std::string active_name(AppHarness& h) { return h.app().application.composition().name; }

TEST(ProjectFlowsTest, ASampleOpensUntitledStaysOutOfTheRecentListAndTitlesByComposition) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  EXPECT_FALSE(h.app().document_path());
  EXPECT_FALSE(h.app().application.session.persistence.dirty());
  const auto recent = h.app().state.recent_projects;
  EXPECT_EQ(window_title(h), active_name(h) + " - Quorble");
  // A spelling equal component by component still names the sample.
  const auto sample = sample_file();
  const std::string doubled = sample.parent_path().string() + "//" + sample.filename().string();
  const auto before = h.app().project_replacements;
  h.app().state.intents.emplace_back(intent::ProjectFile{pf::OpenSample{doubled}});
  h.step();
  EXPECT_EQ(h.app().project_replacements, before + 1);
  EXPECT_EQ(h.app().state.recent_projects, recent);
  // A path that is no listed sample opens nothing.
  h.app().state.intents.emplace_back(intent::ProjectFile{pf::OpenSample{temp_dir() / "other.quorble"}});
  h.step();
  EXPECT_EQ(h.app().project_replacements, before + 1);
  ASSERT_FALSE(h.app().state.toasts.empty());
  EXPECT_EQ(h.app().state.toasts.back().severity, editor_state::ToastSeverity::Error);
}

TEST(ProjectFlowsTest, AQueuedChangeIsSavedAndTheFileReopensWithItAndTheTitleFollowsEachStep) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  const std::string sample_name = active_name(h);
  const auto compositions = h.app().application.session.project.compositions.size();
  add_composition(h, "Added");
  EXPECT_TRUE(h.app().application.session.persistence.dirty());
  EXPECT_EQ(h.app().application.session.project.compositions.size(), compositions + 1);
  EXPECT_EQ(window_title(h), active_name(h) + "* - Quorble");

  const auto path = temp_dir() / "saved.v2.quorble";
  std::filesystem::remove(path);
  h.app().state.intents.emplace_back(intent::ProjectFile{pf::Save{path}});
  h.step();
  ASSERT_TRUE(std::filesystem::exists(path)) << h.app().state.status_line.value_or("");
  EXPECT_FALSE(h.app().application.session.persistence.dirty());
  EXPECT_EQ(h.app().document_path(), path.string());
  EXPECT_EQ(window_title(h), "saved.v2 - Quorble");
  ASSERT_FALSE(h.app().state.recent_projects.empty());
  EXPECT_EQ(h.app().state.recent_projects.front(), path);

  // Back to a new project, then the saved file again.
  h.app().state.intents.emplace_back(intent::ProjectFile{pf::New{}});
  h.step();
  EXPECT_FALSE(h.app().document_path());
  EXPECT_EQ(h.app().application.session.project.compositions.size(), 1u);
  EXPECT_EQ(window_title(h), active_name(h) + " - Quorble");

  h.app().state.intents.emplace_back(intent::ProjectFile{pf::Open{path}});
  h.step();
  EXPECT_EQ(h.app().document_path(), path.string());
  EXPECT_FALSE(h.app().application.session.persistence.dirty());
  const auto& reopened = h.app().application.session.project;
  ASSERT_EQ(reopened.compositions.size(), compositions + 1);
  std::set<std::string> names;
  for (const auto& [id, c] : reopened.compositions) names.insert(c.name);
  EXPECT_TRUE(names.contains("Added"));
  EXPECT_TRUE(names.contains(sample_name));
  EXPECT_EQ(window_title(h), "saved.v2 - Quorble");
}

TEST(ProjectFlowsTest, OpeningADamagedFileShowsTheErrorAndKeepsTheDocument) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  const auto damaged = temp_dir() / "damaged.json";
  std::ofstream(damaged) << "{ not json";
  const auto replacements = h.app().project_replacements;
  const auto document = h.app().application.session.session_id;
  const auto title = window_title(h);
  const auto recent = h.app().state.recent_projects;
  h.app().state.intents.emplace_back(intent::ProjectFile{pf::Open{damaged}});
  h.step();
  EXPECT_EQ(h.app().project_replacements, replacements);
  EXPECT_EQ(h.app().application.session.session_id, document);
  ASSERT_TRUE(h.app().state.status_line);
  EXPECT_EQ(h.app().state.status_line->rfind("Project open failed: ", 0), 0u);
  ASSERT_FALSE(h.app().state.toasts.empty());
  EXPECT_EQ(h.app().state.toasts.back().severity, editor_state::ToastSeverity::Error);
  EXPECT_EQ(h.app().state.recent_projects, recent);
  EXPECT_EQ(window_title(h), title);
}

TEST(ProjectFlowsTest, ADirtyDocumentDefersTheOpenAndDiscardOpensItWithoutAskingAgain) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  add_composition(h, "Edit");
  const auto replacements = h.app().project_replacements;
  h.app().state.intents.emplace_back(intent::ProjectFile{pf::OpenSample{sample_file()}});
  h.step();
  EXPECT_EQ(h.app().project_replacements, replacements);
  ASSERT_TRUE(h.app().state.pending_file_action);
  EXPECT_TRUE(std::holds_alternative<pf::OpenSample>(*h.app().state.pending_file_action));
  // A second request replaces the pending one.
  const auto other = temp_dir() / "other.quorble";
  h.app().state.intents.emplace_back(intent::ProjectFile{pf::Open{other}});
  h.step();
  ASSERT_TRUE(h.app().state.pending_file_action);
  EXPECT_EQ(*h.app().state.pending_file_action, (editor_state::PendingProjectTransition{pf::Open{other}}));
  h.app().state.pending_file_action = pf::OpenSample{sample_file()};
  // Discard: the sample opens though the document is still dirty.
  h.app().state.unsaved_changes_answer = editor_state::UnsavedChangesAnswer::Discard;
  h.step();
  EXPECT_EQ(h.app().project_replacements, replacements + 1);
  EXPECT_FALSE(h.app().state.pending_file_action);
  EXPECT_FALSE(h.app().state.unsaved_changes_answer);
  EXPECT_FALSE(h.app().application.session.persistence.dirty());
}

TEST(ProjectFlowsTest, TheSaveAnswerOnAnUntitledDocumentAsksForAFileCarryingTheTransition) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  add_composition(h, "Edit");
  h.app().state.pending_file_action = pf::New{};
  h.app().state.unsaved_changes_answer = editor_state::UnsavedChangesAnswer::Save;
  const auto replacements = h.app().project_replacements;
  h.step();
  ASSERT_TRUE(h.app().native_dialogs.active());
  const auto* request = h.app().native_dialogs.open_request();
  ASSERT_TRUE(request);
  const auto* save = std::get_if<dialog_request::SaveProject>(request);
  ASSERT_TRUE(save);
  EXPECT_EQ(save->transition, (editor_state::PendingProjectTransition{pf::New{}}));
  EXPECT_FALSE(save->title.empty());
  EXPECT_EQ(h.app().project_replacements, replacements);
  EXPECT_FALSE(h.app().state.pending_file_action);
  // The chosen file is saved, then the transition runs.
  const auto path = temp_dir() / "asked.quorble";
  std::filesystem::remove(path);
  h.app().finish_native_dialog(std::vector<std::string>{path.string()}, h.window());
  EXPECT_FALSE(h.app().native_dialogs.active());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(h.app().project_replacements, replacements + 1);
  EXPECT_FALSE(h.app().application.session.persistence.dirty());
}

TEST(ProjectFlowsTest, AFailedSaveBeforeExitKeepsTheProjectAndWithdrawsTheExitAndASuccessfulOneExits) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  add_composition(h, "Edit");
  // Saved once, so the save answer saves in place.
  const auto path = temp_dir() / "exit.quorble";
  h.app().state.intents.emplace_back(intent::ProjectFile{pf::Save{path}});
  h.step();
  add_composition(h, "Edit 2");
  // The file's folder is a plain file: the save fails.
  const auto blocker = temp_dir() / "not-a-folder";
  std::ofstream(blocker) << "x";
  h.app().application.session.persistence.source_path = (blocker / "exit.quorble").string();
  h.app().state.pending_file_action = editor_state::project_transition::Exit{};
  h.app().state.unsaved_changes_answer = editor_state::UnsavedChangesAnswer::Save;
  h.step();
  EXPECT_FALSE(h.app().exit_requested);
  EXPECT_FALSE(h.app().state.pending_file_action);
  ASSERT_TRUE(h.app().state.status_line);
  EXPECT_EQ(h.app().state.status_line->rfind("Project save failed: ", 0), 0u);
  EXPECT_TRUE(h.app().application.session.persistence.dirty());
  // A later frame does not run the withdrawn exit.
  h.step();
  EXPECT_FALSE(h.app().exit_requested);
  // Saving where it can succeed ends the editor after the frame.
  h.app().application.session.persistence.source_path = path.string();
  h.app().state.pending_file_action = editor_state::project_transition::Exit{};
  h.app().state.unsaved_changes_answer = editor_state::UnsavedChangesAnswer::Save;
  EXPECT_FALSE(h.pump());
  EXPECT_FALSE(h.app().application.session.persistence.dirty());
}

TEST(ProjectFlowsTest, DeletingThePrimaryLayerWithTwoOthersSelectedMakesTheLowerSlotPrimary) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  auto& composition = h.app().application.composition_and_history_mut().first;
  auto layers = composition.all_entities();
  ASSERT_GE(layers.size(), 3u);
  std::sort(layers.begin(), layers.end());
  auto& selection = h.app().state.selection;
  selection.layers = {layers[2], layers[0], layers[1]};
  selection.primary = layers[0];
  selection.property = "fill";
  ASSERT_TRUE(composition.remove_entity(layers[0]));
  h.app().sync_project_composition_catalog();
  EXPECT_EQ(selection.primary, layers[1]);
  EXPECT_EQ(selection.layers, (std::vector<core::EntityId>{layers[2], layers[1]}));
  EXPECT_EQ(selection.property, "fill");
}

TEST(ProjectFlowsTest, UndoWithAnEmptyHistoryChangesNothingAndAProjectUndoTakesTheChangeBack) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  const auto counter = h.app().application.session.persistence.change_counter;
  const auto toasts = h.app().state.toasts.size();
  h.app().state.intents.emplace_back(intent::History{false, editor_state::HistoryOperation::Undo});
  h.app().state.intents.emplace_back(intent::History{true, editor_state::HistoryOperation::Undo});
  h.step();
  EXPECT_EQ(h.app().application.session.persistence.change_counter, counter);
  EXPECT_EQ(h.app().state.toasts.size(), toasts);
  const auto compositions = h.app().application.session.project.compositions.size();
  add_composition(h, "Undone");
  ASSERT_EQ(h.app().application.session.project.compositions.size(), compositions + 1);
  h.app().state.intents.emplace_back(intent::History{false, editor_state::HistoryOperation::Undo});
  h.step();
  EXPECT_EQ(h.app().application.session.project.compositions.size(), compositions);
  h.app().state.intents.emplace_back(intent::History{false, editor_state::HistoryOperation::Redo});
  h.step();
  EXPECT_EQ(h.app().application.session.project.compositions.size(), compositions + 1);
}

TEST(ProjectFlowsTest, ImportingOntoADeletedLayerReportsItAndImportsNothing) {
  SKIP_WITHOUT_DISPLAY();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  h.step();
  auto& composition = h.app().application.composition_and_history_mut().first;
  const auto layer = composition.all_entities().front();
  ASSERT_TRUE(composition.remove_entity(layer));
  const auto assets = h.app().application.session.project.assets->all_assets_sorted().size();
  h.app().state.intents.emplace_back(intent::ImportAssetIntoLayer{"/nowhere.png", std::nullopt, std::nullopt, layer});
  h.step();
  EXPECT_EQ(h.app().state.status_line, "Project action failed: target layer no longer exists");
  EXPECT_EQ(h.app().application.session.project.assets->all_assets_sorted().size(), assets);
}

}  // namespace
}  // namespace quorble::app::testing
