#include "app/auto_backup.h"

#include <exception>
#include <limits>

#include "api/project/project_io.h"
#include "api/project/saving.h"
#include "core/base/detached_work.h"

namespace quorble::app {

BackupGate check_backup_gate(const BackupGateInputs& in, Instant& last_check) {
  if (in.job_running) return BackupGate::JobRunning;
  if (in.now < last_check) return BackupGate::NotDue;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(in.now - last_check);
  if (whole < kBackupCheckInterval) return BackupGate::NotDue;
  last_check = in.now;
  if (!in.dirty) return BackupGate::Clean;
  if (in.script_running) return BackupGate::ScriptRunning;
  if (in.gesture == editor_state::GesturePhase::Armed || in.gesture == editor_state::GesturePhase::Active) {
    return BackupGate::GestureActive;
  }
  return BackupGate::Proceed;
}

std::uint64_t unix_millis(std::chrono::system_clock::time_point now) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  if (ms <= 0) return 0;
  return static_cast<std::uint64_t>(ms);
}

tl::expected<AutoBackupJob, std::string> start_auto_backup_job(AutoBackupJobInput input, std::function<void()> wake) {
  auto [sender, receiver] = one_shot_channel<AutoBackupCompletion>();
  const std::uint64_t job_id = input.job_id;
  try {
    std::thread thread([input = std::move(input), sender = std::move(sender), wake = std::move(wake)]() mutable {
      const core::DetachedWorkScope detached_work;
      enter_background_thread("quorble-bak-" + std::to_string(input.job_id));
      const api::project::ProjectFileFormat format;
      const auto repository = api::recovery::RecoveryRepository::in(input.backups_dir, format);
      const core::Project& project = input.project;
      auto save = [&](const std::string& path) -> tl::expected<void, std::string> {
        if (auto saved = api::project::save_project(project, path); !saved) {
          return tl::unexpected(saved.error().display_text());
        }
        return {};
      };
      api::recovery::RecoverySnapshotRequest request{save,
                                                     input.document_id,
                                                     "0.1.0",
                                                     input.source_path,
                                                     input.content_revision,
                                                     input.created_unix_millis};
      AutoBackupCompletion completion{input.document_id, input.job_id, input.content_revision,
                                      repository.write_snapshot(request)};
      (void)sender.send(std::move(completion));
      if (wake) wake();
    });
    return AutoBackupJob{std::move(thread), std::move(receiver)};
  } catch (const std::exception& e) {
    (void)job_id;
    return tl::unexpected(std::string(e.what()));
  }
}

}  // namespace quorble::app
