#include "ui/panels/project/mutation_confirmation.h"

#include <imgui.h>

#include <algorithm>
#include <string_view>

#include "api/session/mutation_preview.h"
#include "editor_state/editor_state.h"
#include "ui/components/action.h"
#include "ui/components/dialog.h"
#include "ui/components/kit_theme.h"
#include "ui/i18n/lookup.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::project {

namespace {

constexpr float kConfirmationMaxWidth = 440.0f;
constexpr float kConfirmationPrimaryMinWidth = 88.0f;

bool confirmation_is_deletion(std::uint8_t kind) noexcept {
  // delete_composition, delete_directory, delete_entries, remove_asset.
  return kind == 3 || kind == 8 || kind == 9 || kind == 13;
}

float confirmation_button_width(toolkit::Context& ui, std::string_view label, float min_width) {
  const components::KitTheme k = components::kit_theme(ui);
  const toolkit::TextSize ts = toolkit::measure_text(label, k.font_size_body);
  return std::max(min_width, ts.width + 2.0f * ui.style().spacing.button_padding_x);
}

}  // namespace

MutationConfirmationTexts mutation_confirmation_texts(editor_state::UiLanguage language,
                                                      const api::session::ProjectMutationPreview& preview) {
  MutationConfirmationTexts texts;
  texts.title = std::string(i18n::tr(language, "project.mutation_confirmation_title"));
  texts.message = i18n::tf(language, preview.message_key, {});
  if (const auto& impact = preview.relink_impact) {
    const std::string_view source = impact->fingerprint_matches ? i18n::tr(language, "media.relink.same_source")
                                                                : i18n::tr(language, "media.relink.changed_source");
    const std::string_view dimensions = impact->dimensions_changed
                                            ? i18n::tr(language, "media.relink.dimensions_changed")
                                            : i18n::tr(language, "media.relink.dimensions_unchanged");
    const std::string_view duration = impact->duration_changed ? i18n::tr(language, "media.relink.duration_changed")
                                                               : i18n::tr(language, "media.relink.duration_unchanged");
    texts.relink_line = std::string(source) + " / " + std::string(dimensions) + " / " + std::string(duration);
  }
  const std::string compositions = std::to_string(preview.compositions);
  const std::string layers = std::to_string(preview.layers);
  const std::string assets = std::to_string(preview.assets);
  const std::string directories = std::to_string(preview.directories);
  const std::string items = std::to_string(preview.items);
  texts.summary = i18n::tf(language, "project.mutation_impact_summary",
                           {{"compositions", compositions},
                            {"layers", layers},
                            {"assets", assets},
                            {"directories", directories},
                            {"items", items}});
  texts.primary = std::string(confirmation_is_deletion(preview.kind) ? i18n::tr(language, "common.delete")
                                                                     : i18n::tr(language, "common.apply"));
  texts.cancel = std::string(i18n::tr(language, "common.cancel"));
  return texts;
}

float mutation_confirmation_width(float content_width) noexcept {
  return std::clamp(content_width - 80.0f, 1.0f, kConfirmationMaxWidth);
}

void resolve_mutation_confirmation(editor_state::EditorState& state, bool confirmed, bool cancelled) {
  if (!state.pending_project_confirmation) return;
  if (confirmed) {
    auto pending = std::move(*state.pending_project_confirmation);
    state.pending_project_confirmation.reset();
    state.intents.emplace_back(
        editor_state::editor_intent::ProjectMutation{std::move(pending.request), std::move(pending.confirmation)});
    state.repaint_requested = true;
  } else if (cancelled) {
    state.pending_project_confirmation.reset();
    state.repaint_requested = true;
  }
}

void draw_mutation_confirmation(toolkit::Context& ui, editor_state::EditorState& state) {
  if (!state.pending_project_confirmation) return;
  // The stored confirmation stays until the user decides.
  const MutationConfirmationTexts texts =
      mutation_confirmation_texts(state.ui_language, state.pending_project_confirmation->confirmation.preview);
  bool confirmed = false;
  bool open = true;
  const components::ModalShell shell{.salt = "project-mutation-confirmation",
                                     .title = texts.title,
                                     .close_label = std::nullopt,
                                     .preferred_width = kConfirmationMaxWidth,
                                     .scroll = true};
  components::show_modal_shell(ui, shell, open, [&] {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(texts.message.c_str());
    if (texts.relink_line) ImGui::TextDisabled("%s", texts.relink_line->c_str());
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    ImGui::TextUnformatted(texts.summary.c_str());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 12.0f));
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0.0f, 3.0f));
    // The footer: primary rightmost, cancel to its left.
    const float spacing = ui.style().spacing.item_spacing_x;
    const float primary_w = confirmation_button_width(ui, texts.primary, kConfirmationPrimaryMinWidth);
    const float cancel_w = confirmation_button_width(ui, texts.cancel, 0.0f);
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 8.0f;
    const float left = ImGui::GetCursorPosX() + 8.0f;
    ImGui::Dummy(ImVec2(0.0f, 1.0f));
    ImGui::SetCursorPosX(std::max(left, right - primary_w - spacing - cancel_w));
    const bool cancel_clicked = components::action_button_with_min_width(ui, std::nullopt, texts.cancel,
                                                                         components::ActionKind::Secondary, true,
                                                                         texts.cancel, 0.0f)
                                    .clicked;
    ImGui::SameLine(0.0f, spacing);
    const bool primary_clicked = components::action_button_with_min_width(ui, std::nullopt, texts.primary,
                                                                          components::ActionKind::Primary, true,
                                                                          texts.primary, kConfirmationPrimaryMinWidth)
                                     .clicked;
    ImGui::Dummy(ImVec2(0.0f, 1.0f));
    confirmed = primary_clicked || components::primary_action_requested(ui);
    if (cancel_clicked) open = false;
  });
  resolve_mutation_confirmation(state, confirmed, !open);
}

}  // namespace quorble::ui::panels::project
