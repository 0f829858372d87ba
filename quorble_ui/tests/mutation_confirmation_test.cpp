#include "ui/panels/project/mutation_confirmation.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include "api/session/mutation_preview.h"
#include "editor_state/editor_state.h"
#include "kit_harness.h"

namespace quorble::ui::panels::project {
namespace {

using testing::KitHarness;
constexpr auto kConfirmEnglish = editor_state::UiLanguage::English;

editor_state::PendingProjectConfirmation confirmation_fixture(std::uint8_t kind, std::string_view key) {
  editor_state::PendingProjectConfirmation pending{api::session::mutation::DeleteDirectory{4}, {}};
  pending.confirmation.fingerprint = 77;
  pending.confirmation.content_revision = 5;
  pending.confirmation.preview.kind = kind;
  pending.confirmation.preview.message_key = key;
  pending.confirmation.preview.directories = 1;
  pending.confirmation.preview.items = 3;
  pending.confirmation.preview.requires_confirmation = true;
  return pending;
}

TEST(MutationConfirmation, TextsNameTheChangeItsImpactAndTheButton) {
  auto relink = confirmation_fixture(14, "project.confirm_relink_changed_media").confirmation.preview;
  relink.relink_impact = api::session::MediaRelinkImpact{.fingerprint_matches = true, .dimensions_changed = true};
  const auto texts = mutation_confirmation_texts(kConfirmEnglish, relink);
  EXPECT_EQ(texts.title, "Confirm Project Change");
  EXPECT_EQ(texts.relink_line, "Same source / Dimensions changed / Duration unchanged");
  EXPECT_EQ(texts.summary, "Affected: 0 compositions, 0 layers, 0 assets, 1 folders, 3 items");
  EXPECT_EQ(texts.primary, "Apply");
  EXPECT_EQ(texts.cancel, "Cancel");

  struct Case {
    std::uint8_t kind;
    const char* primary;
  };
  for (const Case c : {Case{3, "Delete"}, Case{8, "Delete"}, Case{9, "Delete"}, Case{13, "Delete"},
                       Case{14, "Apply"}, Case{10, "Apply"}, Case{2, "Apply"}}) {
    const auto preview = confirmation_fixture(c.kind, "project.confirm_delete_directory").confirmation.preview;
    const auto t = mutation_confirmation_texts(kConfirmEnglish, preview);
    EXPECT_EQ(t.primary, c.primary) << int(c.kind);
    EXPECT_FALSE(t.relink_line.has_value());
    EXPECT_EQ(t.message, "This folder is not empty. Its immediate contents will be moved to the parent folder before "
                         "deletion.");
  }
  // A key without a translation shows as itself.
  EXPECT_EQ(mutation_confirmation_texts(kConfirmEnglish, confirmation_fixture(9, "project.no_such_text").confirmation.preview)
                .message,
            "project.no_such_text");
}

TEST(MutationConfirmation, WidthStaysBetweenOneAnd440) {
  EXPECT_FLOAT_EQ(mutation_confirmation_width(40.0f), 1.0f);
  EXPECT_FLOAT_EQ(mutation_confirmation_width(81.0f), 1.0f);
  EXPECT_FLOAT_EQ(mutation_confirmation_width(400.0f), 320.0f);
  EXPECT_FLOAT_EQ(mutation_confirmation_width(3000.0f), 440.0f);
}

TEST(MutationConfirmation, ConfirmingQueuesTheTokenAndWinsOverCancel) {
  editor_state::EditorState state;
  state.pending_project_confirmation = confirmation_fixture(8, "project.confirm_delete_directory");
  resolve_mutation_confirmation(state, false, false);
  EXPECT_TRUE(state.pending_project_confirmation.has_value());
  EXPECT_TRUE(state.modal_open());
  resolve_mutation_confirmation(state, true, true);
  EXPECT_FALSE(state.pending_project_confirmation.has_value());
  ASSERT_EQ(state.intents.size(), 1u);
  const auto& queued = std::get<editor_state::editor_intent::ProjectMutation>(state.intents[0]);
  ASSERT_TRUE(queued.confirmation.has_value());
  EXPECT_EQ(queued.confirmation->fingerprint, 77u);
  EXPECT_EQ(queued.confirmation->content_revision, 5u);
  EXPECT_TRUE(std::holds_alternative<api::session::mutation::DeleteDirectory>(queued.request.kind));

  state.intents.clear();
  state.pending_project_confirmation = confirmation_fixture(8, "project.confirm_delete_directory");
  resolve_mutation_confirmation(state, false, true);
  EXPECT_FALSE(state.pending_project_confirmation.has_value());
  EXPECT_TRUE(state.intents.empty());
}

TEST(MutationConfirmation, EnterConfirmsEscapeCancelsAndBothInOneFrameConfirm) {
  struct Case {
    std::vector<int32_t> keys;
    bool queued;
  };
  const Case cases[] = {{{SDLK_RETURN}, true}, {{SDLK_ESCAPE}, false}, {{SDLK_RETURN, SDLK_ESCAPE}, true}};
  for (const Case& c : cases) {
    KitHarness h(1000.0f, 700.0f);
    editor_state::EditorState state;
    state.ui_language = kConfirmEnglish;
    state.pending_project_confirmation = confirmation_fixture(8, "project.confirm_delete_directory");
    const auto build = [&] { draw_mutation_confirmation(h.ui(), state); };
    h.step(build);
    h.step(build);
    ASSERT_TRUE(state.pending_project_confirmation.has_value());
    for (const int32_t key : c.keys) h.key(key, SDL_GetScancodeFromKey(key));
    h.step(build);
    EXPECT_FALSE(state.pending_project_confirmation.has_value()) << c.keys.size();
    EXPECT_EQ(state.intents.size(), c.queued ? 1u : 0u) << c.keys.front();
  }
}

}  // namespace
}  // namespace quorble::ui::panels::project
