#include "ui/panels/unsaved_changes.h"

#include <imgui.h>

#include "editor_state/editor_state.h"
#include "ui/components/action.h"
#include "ui/components/dialog.h"
#include "ui/components/panel.h"
#include "ui/i18n/lookup.h"

namespace quorble::ui::panels::unsaved_changes {

namespace {
constexpr float kUnsavedButtonMinWidth = 88.0f;
std::string unsaved_text(editor_state::UiLanguage language, std::string_view key) {
  return i18n::tf(language, key, {});
}
}  // namespace

void draw(toolkit::Context& ui, editor_state::EditorState& state, std::string_view name) {
  if (!state.pending_file_action) return;
  using editor_state::UnsavedChangesAnswer;
  const auto language = state.ui_language;
  const std::string title = unsaved_text(language, "project.unsaved_title");
  std::optional<UnsavedChangesAnswer> choice;
  bool open = true;
  components::show_modal_shell(
      ui, {.salt = "unsaved_changes", .title = title, .close_label = std::nullopt, .preferred_width = 440.0f,
           .scroll = true},
      open, [&] {
        components::description(ui, i18n::tf(language, "project.unsaved_message", {{"project", name}}));
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0.0f, 3.0f));
        const auto save = components::action_button_with_min_width(
            ui, std::nullopt, unsaved_text(language, "common.save"), components::ActionKind::Primary, true, {},
            kUnsavedButtonMinWidth);
        ImGui::SameLine();
        const auto discard = components::action_button_with_min_width(
            ui, std::nullopt, unsaved_text(language, "project.discard_changes"), components::ActionKind::Destructive,
            true, {}, kUnsavedButtonMinWidth);
        ImGui::SameLine();
        const auto cancel = components::action_button_with_min_width(
            ui, std::nullopt, unsaved_text(language, "common.cancel"), components::ActionKind::Secondary, true, {},
            0.0f);
        if (save.clicked) choice = UnsavedChangesAnswer::Save;
        if (discard.clicked) choice = UnsavedChangesAnswer::Discard;
        if (cancel.clicked) choice = UnsavedChangesAnswer::Cancel;
      });
  if (!choice && components::primary_action_requested(ui)) choice = UnsavedChangesAnswer::Save;
  if (!choice && !open) choice = UnsavedChangesAnswer::Cancel;
  if (choice) state.unsaved_changes_answer = choice;
}

}  // namespace quorble::ui::panels::unsaved_changes
