#pragma once

// Steps of the exit sequence that need no window: the bounded wait for the
// automatic backup and the preferences write.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

#include "api/storage/app_paths.h"
#include "app/auto_backup.h"
#include "editor_state/ui_settings.h"

namespace quorble::app {

enum class BackupAtExit : std::uint8_t { NoJob, Completed, Failed, Disconnected, Detached, NoReceiver };

// Waits up to `wait` for the running backup: a completion or a vanished
// worker joins the thread; a worker still writing is detached (it owns its
// project copy). A completion for `document_id` raises
// `resume_synced_revision`. Both slots are empty afterwards; every outcome
// but NoJob and Completed is logged as a warning.
BackupAtExit finish_backup_for_exit(std::optional<std::thread>& job,
                                    std::optional<OneShotReceiver<AutoBackupCompletion>>& completions,
                                    std::string_view document_id, std::uint64_t& resume_synced_revision,
                                    std::chrono::milliseconds wait);

// Reads the stored preferences, sets only the UI language and writes them
// back, so another process's changes to the file are kept.
void save_ui_language_for_exit(editor_state::UiLanguage language,
                               const api::storage::AppPaths& paths = api::storage::app_paths());

}  // namespace quorble::app
