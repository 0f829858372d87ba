#include "app/shutdown.h"

#include <spdlog/spdlog.h>

#include "core/base/log_target.h"
#include "editor_state/preferences.h"

namespace quorble::app {

BackupAtExit finish_backup_for_exit(std::optional<std::thread>& job,
                                    std::optional<OneShotReceiver<AutoBackupCompletion>>& completions,
                                    std::string_view document_id, std::uint64_t& resume_synced_revision,
                                    std::chrono::milliseconds wait) {
  const auto log = core::target_logger("quorble::app");
  std::optional<std::thread> thread = std::move(job);
  job.reset();
  std::optional<OneShotReceiver<AutoBackupCompletion>> receiver = std::move(completions);
  completions.reset();
  const auto join = [&] {
    if (thread && thread->joinable()) thread->join();
  };
  if (!receiver) {
    if (!thread) return BackupAtExit::NoJob;
    log->warn("Automatic backup worker had no completion receiver");
    if (thread->joinable()) thread->detach();
    return BackupAtExit::NoReceiver;
  }
  auto [status, completion] = receiver->receive_until(std::chrono::steady_clock::now() + wait);
  if (status == ReceiveStatus::Disconnected) {
    join();
    log->warn("Automatic backup worker disconnected during shutdown");
    return BackupAtExit::Disconnected;
  }
  if (status == ReceiveStatus::Empty) {
    if (thread && thread->joinable()) thread->detach();
    log->warn("Automatic backup worker exceeded the shutdown deadline");
    return BackupAtExit::Detached;
  }
  join();
  if (!completion->result) {
    log->warn("Automatic backup job {} failed during shutdown: {}", completion->job_id,
              completion->result.error().display_text());
    return BackupAtExit::Failed;
  }
  if (completion->document_id == document_id) resume_synced_revision = completion->content_revision;
  log->info("Automatic project backup job {} completed during shutdown", completion->job_id);
  return BackupAtExit::Completed;
}

void save_ui_language_for_exit(editor_state::UiLanguage language, const api::storage::AppPaths& paths) {
  auto preferences = editor_state::load_preferences(paths);
  preferences.ui_language = language;
  if (auto saved = editor_state::save_preferences(preferences, paths); !saved) {
    core::target_logger("quorble::app")->warn("Failed to save preferences during shutdown: {}",
                                              saved.error().display_text());
  }
}

}  // namespace quorble::app
