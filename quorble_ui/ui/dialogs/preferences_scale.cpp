#include "ui/dialogs/preferences_scale.h"

#include <fmt/format.h>
#include <imgui.h>

#include <cmath>
#include <optional>
#include <utility>

#include "editor_state/editor_state.h"
#include "editor_state/preferences.h"
#include "ui/components/form.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/i18n/lookup.h"
#include "ui/system/repaint.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::dialogs {

std::string ui_scale_percent(float scale) { return fmt::format("{:.0f}%", double(scale) * 100.0); }

std::string ui_scale_text(const editor_state::EditorState& state) {
  if (state.ui_scale_mode == editor_state::UiScaleMode::Auto) {
    return std::string(i18n::tr(state.ui_language, "preferences.ui_scale_auto"));
  }
  return ui_scale_percent(state.ui_scale);
}

void choose_ui_scale(editor_state::EditorState& state, editor_state::UiScaleMode mode, float scale,
                     const api::storage::AppPaths& paths) {
  state.ui_scale_mode = mode;
  state.ui_scale = scale;
  const float saved = std::isfinite(scale) ? editor_state::clamp_ui_scale(scale) : 1.0f;
  save_preference_fields(
      state,
      [&](editor_state::UserPreferences& p) {
        p.ui_scale_mode = mode;
        p.ui_scale = saved;
      },
      paths);
}

void ui_scale_combo(toolkit::Context& ui, editor_state::EditorState& state, const api::storage::AppPaths& paths) {
  const std::string closed = ui_scale_text(state);
  std::optional<std::pair<editor_state::UiScaleMode, float>> choice;
  const auto field = components::combo_field(ui, "preferences-ui-scale", 120.0f, closed, [&] {
    const std::string auto_label(i18n::tr(state.ui_language, "preferences.ui_scale_auto"));
    if (ImGui::Selectable((auto_label + "##auto").c_str(), state.ui_scale_mode == editor_state::UiScaleMode::Auto)) {
      choice = {editor_state::UiScaleMode::Auto, state.ui_scale};
    }
    for (std::size_t i = 0; i < kUiScalePresets.size(); ++i) {
      const float preset = kUiScalePresets[i];
      const bool marked =
          state.ui_scale_mode == editor_state::UiScaleMode::Manual && std::fabs(state.ui_scale - preset) < 0.001f;
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(ui_scale_percent(preset).c_str(), marked)) choice = {editor_state::UiScaleMode::Manual, preset};
      ImGui::PopID();
    }
    return choice.has_value();
  });
  toolkit::hover_text(field.response, i18n::tr(state.ui_language, "preferences.ui_scale_hint"));
  if (choice) {
    choose_ui_scale(state, choice->first, choice->second, paths);
    system::request_repaint(ui);
  }
}

}  // namespace quorble::ui::dialogs
