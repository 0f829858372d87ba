#include "ui/panels/recovery.h"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <ctime>
#include <limits>

#include "api/recovery/repository.h"
#include "core/base/log_target.h"
#include "editor_state/editor_state.h"
#include "ui/components/action.h"
#include "ui/components/dialog.h"
#include "ui/components/panel.h"
#include "ui/i18n/lookup.h"

namespace quorble::ui::panels::recovery {

namespace {

// 9999-12-30 22:00:01 UTC: the first instant past what every time zone
// can still show as a four-digit year.
constexpr std::uint64_t kRecoveryLastShownMillis = 253402207201000ull;
constexpr float kRecoveryButtonMinWidth = 88.0f;

std::string recovery_text(editor_state::UiLanguage language, std::string_view key) {
  return i18n::tf(language, key, {});
}

}  // namespace

std::string format_unix_millis(std::uint64_t millis) {
  if (millis > std::uint64_t(std::numeric_limits<std::int64_t>::max()) || millis >= kRecoveryLastShownMillis) {
    return std::to_string(millis);
  }
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm parts{};
  if (!localtime_r(&seconds, &parts) && !gmtime_r(&seconds, &parts)) return std::to_string(millis);
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts);
  if (n == 0) return std::to_string(millis);
  return std::string(buf, n);
}

void draw(toolkit::Context& ui, editor_state::EditorState& state) {
  if (!state.pending_recovery) return;
  using editor_state::RecoveryAnswer;
  const auto language = state.ui_language;
  const auto& choice = *state.pending_recovery;
  const auto& meta = choice.candidate.metadata;
  const std::string name =
      meta.source_display_name ? *meta.source_display_name : recovery_text(language, "project.recovery_unsaved_name");
  const std::string snapshot_time = format_unix_millis(meta.created_unix_millis);
  const std::string original_time = choice.modified_unix_ms ? format_unix_millis(*choice.modified_unix_ms)
                                                            : recovery_text(language, "project.recovery_no_original");
  const std::string title = recovery_text(language, "project.recovery_title");
  std::optional<RecoveryAnswer> decision;
  bool open = true;
  components::show_modal_shell(
      ui, {.salt = "recovery", .title = title, .close_label = std::nullopt, .preferred_width = 440.0f, .scroll = true},
      open, [&] {
        components::description(ui, i18n::tf(language, "project.recovery_message", {{"project", name}}));
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        const std::string original = i18n::tf(language, "project.recovery_original_time", {{"time", original_time}});
        const std::string snapshot = i18n::tf(language, "project.recovery_snapshot_time", {{"time", snapshot_time}});
        ImGui::TextUnformatted(original.c_str());
        ImGui::TextUnformatted(snapshot.c_str());
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        components::description(ui, recovery_text(language, "project.recovery_dirty_notice"));
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0.0f, 3.0f));
        const auto recover = components::action_button_with_min_width(
            ui, std::nullopt, recovery_text(language, "project.recovery_recover"), components::ActionKind::Primary, true,
            {}, kRecoveryButtonMinWidth);
        ImGui::SameLine();
        const bool readable = state.pending_recovery_source_loaded || !choice.source_path;
        const auto original_button = components::action_button_with_min_width(
            ui, std::nullopt,
            recovery_text(language, choice.source_path ? "project.recovery_open_original" : "project.recovery_continue_new"),
            components::ActionKind::Secondary, readable, {}, 0.0f);
        ImGui::SameLine();
        const auto discard = components::action_button_with_min_width(
            ui, std::nullopt, recovery_text(language, "project.recovery_discard"), components::ActionKind::Destructive,
            true, {}, kRecoveryButtonMinWidth);
        if (recover.clicked) decision = RecoveryAnswer::RestoreSnapshot;
        if (original_button.clicked && readable) decision = RecoveryAnswer::OpenSource;
        if (discard.clicked) {
          if (choice.source_path) {
            api::recovery::RecoveryRepository repository;
            repository.root = choice.candidate.metadata_path.parent_path();
            if (auto removed = repository.discard_all_for_source(choice.source_path); !removed) {
              core::target_logger("quorble_ui::ui::panels::recovery")
                  ->warn("Recovery discard-all cleanup failed: {}", removed.error().display_text());
            }
          }
          decision = RecoveryAnswer::DiscardSnapshot;
        }
      });
  if (!decision && components::primary_action_requested(ui)) decision = RecoveryAnswer::RestoreSnapshot;
  if (!decision && !open) decision = RecoveryAnswer::OpenSource;
  if (decision) state.recovery_answer = decision;
}

}  // namespace quorble::ui::panels::recovery
