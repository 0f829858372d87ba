#include "ui/frame/standins/dialogs_standin.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "core/project/project.h"
#include "editor_state/editor_state.h"
#include "ui/components/dialog.h"
#include "ui/i18n/lookup.h"

namespace quorble::ui::standin {

namespace {

// A titled dialog in the shell; true when it asked to close.
bool titled(toolkit::Context& ui, std::string_view salt, const editor_state::EditorState& state,
            std::string_view title, float width = 420.0f) {
  bool open = true;
  components::show_modal_shell(
      ui,
      {.salt = salt, .title = title, .close_label = i18n::tr(state.ui_language, "common.close"), .preferred_width = width},
      open, [&] { ImGui::TextUnformatted(title.data(), title.data() + title.size()); });
  return !open;
}

}  // namespace

void draw_about_dialog(toolkit::Context& ui, editor_state::UiLanguage, bool& open, editor_state::EditorState& state) {
  if (titled(ui, "about", state, "About Quorble")) open = false;
}

void share_project_draw(toolkit::Context& ui, core::Composition&, editor_state::EditorState& state) {
  if (state.show_share_dialog && titled(ui, "share", state, "Share")) state.show_share_dialog = false;
}

void diagnostic_export_draw(toolkit::Context& ui, core::Composition&, const core::Project*,
                            editor_state::EditorState& state, render::Renderer*) {
  if (state.show_diagnostics_export && titled(ui, "diagnostics", state, "Diagnostics")) {
    state.show_diagnostics_export = false;
  }
}

}  // namespace quorble::ui::standin
