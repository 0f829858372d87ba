// A whole editing session driven through the facade alone: compositions,
// layers, an animated property, a precomposition, saving, reopening and
// stepping back over what the reopened document allows.

#include <gtest/gtest.h>

#include "api/project/composition_records.h"
#include "api/project/project_conversion.h"
#include "api/project/project_io.h"
#include "api/project/saving.h"
#include "api/session/application.h"
#include "command/actions/keyframe.h"
#include "command/actions/layer.h"
#include "core/components/content/content.h"
#include "scratch_folder.h"

namespace quorble::api::session {
namespace {

core::EntityId create_layer(Application& app, const std::string& name, core::ContentKind kind) {
  auto command = std::make_unique<command::CreateLayerCommand>(name);
  command->content = core::Content::create_default(kind);
  command::CreateLayerCommand* raw = command.get();
  EXPECT_TRUE(app.execute(std::move(command)));
  return raw->entity_id.value_or(core::EntityId::null());
}

std::map<std::uint32_t, std::string> contents(const core::Project& project) {
  std::map<std::uint32_t, std::string> out;
  for (const auto& [id, composition] : project.compositions) {
    auto text = project::serialize_composition_content(composition);
    EXPECT_TRUE(text);
    out.emplace(id, text ? *text : "");
  }
  return out;
}

TEST(ApplicationRoundTripTest, EditSaveReopenAndUndo) {
  test::ScratchFolder folder;
  const auto path = folder / "film.json";

  Application app = Application::create();
  auto created = app.execute_project_mutation(mutation::CreateComposition{"Main", core::CompositionConfig{}, std::nullopt});
  ASSERT_TRUE(created);
  const std::uint32_t main_id = *std::get<outcome::Applied>(*created).summary.created_composition;
  ASSERT_EQ(app.session.active_composition, main_id);

  const core::EntityId shape = create_layer(app, "Shape", core::ContentKind::Shape);
  const core::EntityId text = create_layer(app, "Title", core::ContentKind::Text);
  create_layer(app, "Backdrop", core::ContentKind::Shape);
  core::Keyframe start;
  start.time = 0.0;
  start.value = 0.0f;
  core::Keyframe end = start;
  end.time = 2.0;
  end.value = 1.0f;
  ASSERT_TRUE(app.execute(std::make_unique<command::AddKeyframeCommand>(shape, "opacity", start)));
  ASSERT_TRUE(app.execute(std::make_unique<command::AddKeyframeCommand>(shape, "opacity", end)));
  ASSERT_TRUE(app.composition().has_keyframes(shape, "opacity"));

  auto precomposed = app.execute_project_mutation(mutation::PrecomposeLayers{main_id, {shape, text}, "Group"});
  ASSERT_TRUE(precomposed);
  const ProjectMutationSummary summary = std::get<outcome::Applied>(*precomposed).summary;
  ASSERT_TRUE(summary.created_composition);
  EXPECT_EQ(app.composition().all_entities().size(), 2u);
  EXPECT_TRUE(app.session.view().dirty);

  app.seek(4, 1.5);
  ASSERT_TRUE(app.sync_project_resume_state());
  auto saved = project::save_project_with_revision(app.session.project, path);
  ASSERT_TRUE(saved) << saved.error().display_text();
  ASSERT_TRUE(app.session.observe_content_revision());
  app.session.persistence.mark_saved(path.string());
  EXPECT_FALSE(app.session.view().dirty);
  const auto before = contents(app.session.project);

  // Reopening builds a fresh application over the file.
  auto loaded = project::read_project(path);
  ASSERT_TRUE(loaded) << loaded.error().display_text();
  Application reopened = Application::create();
  const auto last = loaded->last_opened_composition_id;
  auto session = DocumentSession::new_clean(std::move(*loaded), last);
  ASSERT_TRUE(session);
  reopened.session = std::move(*session);
  reopened.session.persistence.mark_saved(path.string());
  ASSERT_TRUE(reopened.restore_project_resume_state());
  EXPECT_EQ(reopened.session.active_composition, main_id);
  EXPECT_EQ(reopened.playback.time, 1.5);
  EXPECT_FALSE(reopened.session.view().dirty);
  EXPECT_EQ(contents(reopened.session.project), before);
  const core::Composition& nested = reopened.session.project.compositions.at(*summary.created_composition);
  ASSERT_EQ(nested.all_entities().size(), 2u);
  EXPECT_TRUE(nested.has_keyframes(nested.scene_graph.layer_order.back(), "opacity"));

  // The histories do not survive the file: nothing to step back over, and
  // asking changes nothing.
  auto undone = reopened.undo_project_mutation();
  ASSERT_TRUE(undone);
  EXPECT_FALSE(undone->content_changed);
  auto [composition, history] = reopened.composition_and_history_mut();
  EXPECT_FALSE(history.undo(composition));
  EXPECT_EQ(contents(reopened.session.project), before);

  // The original session still steps back over the precomposition.
  ASSERT_TRUE(app.undo_project_mutation());
  EXPECT_FALSE(app.session.project.compositions.contains(*summary.created_composition));
  EXPECT_EQ(app.composition().all_entities().size(), 3u);
  EXPECT_TRUE(app.session.view().dirty);
}

}  // namespace
}  // namespace quorble::api::session
