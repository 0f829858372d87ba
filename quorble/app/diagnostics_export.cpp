#include "app/diagnostics_export.h"

#include <spdlog/spdlog.h>

#include "api/diagnostics/bundle.h"
#include "core/base/log_target.h"
#include "ui/i18n/lookup.h"

namespace quorble::app {

std::string diagnostics_folder_name(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return "Quorble-Diagnostics-" + std::to_string(seconds < 0 ? 0 : seconds);
}

void export_prepared_diagnostics(editor_state::EditorState& state, DiagnosticsExportState& dialog,
                                 const std::filesystem::path& chosen_folder,
                                 std::chrono::system_clock::time_point now) {
  const auto log = core::target_logger("quorble.diagnostics");
  const auto fail = [&](const std::string& why) {
    log->error("export_failed: {}", why);
    dialog.error = ui::i18n::tf(state.ui_language, "diagnostics.export_failed", {{"error", why}});
  };
  // The folder panel does not block the window here, so the dialog may have
  // dropped its bundle while the panel was open.
  if (!dialog.prepared) {
    fail("no prepared diagnostics bundle");
    return;
  }
  const std::filesystem::path destination = chosen_folder / diagnostics_folder_name(now);
  auto published = api::diagnostics::publish_diagnostic_bundle(*dialog.prepared, destination);
  if (!published) {
    fail(published.error().display_text());
    return;
  }
  log->info("bundle_exported files={} bytes={}", published->entries.size(), dialog.prepared->total_bytes);
  const std::string path_text = destination.string();
  state.push_toast(editor_state::ToastSeverity::Success,
                   ui::i18n::tf(state.ui_language, "diagnostics.export_succeeded", {{"path", path_text}}), 6.0f);
  state.show_diagnostics_export = false;
  dialog.prepared.reset();
  dialog.error.reset();
}

}  // namespace quorble::app
