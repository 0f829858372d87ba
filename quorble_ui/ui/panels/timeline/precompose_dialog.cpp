#include "ui/panels/timeline/precompose_dialog.h"

#include <imgui.h>

#include <string>

#include "editor_state/editor_state.h"
#include "ui/components/action.h"
#include "ui/components/dialog.h"
#include "ui/components/form.h"
#include "ui/controllers/timeline_controller/timeline_controller.h"
#include "ui/i18n/lookup.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::timeline {

namespace {
constexpr std::uint32_t kPrecomposeOkIcon = 0xEA5E;
constexpr std::uint32_t kPrecomposeCancelIcon = 0xEB55;
}  // namespace

void apply_precompose_dialog_choice(editor_state::EditorState& state, PrecomposeDialogChoice choice) {
  switch (choice) {
    case PrecomposeDialogChoice::Ok: {
      std::string name = state.precompose_name;
      state.show_precompose_dialog = false;
      controllers::TimelineController::pre_compose_selected(state, std::move(name));
      break;
    }
    case PrecomposeDialogChoice::Cancel: state.show_precompose_dialog = false; break;
    case PrecomposeDialogChoice::None: break;
  }
}

void draw_precompose_dialog(toolkit::Context& ui, editor_state::EditorState& state) {
  if (!state.show_precompose_dialog) return;
  const auto language = state.ui_language;
  const std::string title(i18n::tr(language, "timeline.precompose_title"));
  const std::string close(i18n::tr(language, "common.close"));
  components::ModalShell shell{.salt = "timeline-precompose", .title = title, .close_label = close};
  PrecomposeDialogChoice choice = PrecomposeDialogChoice::None;
  components::show_modal_shell(ui, shell, state.show_precompose_dialog, [&] {
    components::field_row(ui, i18n::tr(language, "timeline.precompose_name_label"), true,
                          [&] { components::text_field(ui, state.precompose_name, 240.0f); });
    toolkit::add_space(6.0f);
    ImGui::Separator();
    toolkit::add_space(3.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 1.0f));
    ImGui::Indent(8.0f);
    components::toolbar(ui, [&] {
      const std::string ok(i18n::tr(language, "common.ok"));
      const std::string cancel(i18n::tr(language, "common.cancel"));
      if (components::action_button_with_min_width(ui, kPrecomposeOkIcon, ok, components::ActionKind::Primary, true,
                                                   ok, 88.0f)
              .clicked) {
        choice = PrecomposeDialogChoice::Ok;
      }
      if (components::action_button_with_min_width(ui, kPrecomposeCancelIcon, cancel,
                                                   components::ActionKind::Secondary, true, cancel, 0.0f)
              .clicked) {
        choice = PrecomposeDialogChoice::Cancel;
      }
    });
    ImGui::Unindent(8.0f);
    ImGui::PopStyleVar();
  });
  apply_precompose_dialog_choice(state, choice);
}

}  // namespace quorble::ui::panels::timeline
