#pragma once

// Automatic backup: at most every five minutes a document with unsaved
// changes is copied into the crash-recovery store by a short-lived thread
// that owns a detached copy of the project.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <tl/expected.hpp>

#include "api/recovery/repository.h"
#include "app/pacing.h"
#include "app/user_event.h"
#include "app/worker_thread.h"
#include "core/project/project.h"
#include "editor_state/gesture.h"

namespace quorble::app {


// What the job sends back before its wake-up event.
struct AutoBackupCompletion {
  std::string document_id;
  std::uint64_t job_id = 0;
  std::uint64_t content_revision = 0;
  tl::expected<api::recovery::RecoveryCandidate, api::recovery::RecoveryError> result;
};

// Why the trigger stopped this frame, or Proceed.
enum class BackupGate : std::uint8_t { JobRunning, NotDue, Clean, ScriptRunning, GestureActive, Proceed };

struct BackupGateInputs {
  bool job_running = false;
  Instant now;
  bool dirty = false;
  bool script_running = false;
  editor_state::GesturePhase gesture = editor_state::GesturePhase::Idle;
};

// The trigger's first steps. `last_check` moves to `now` once five whole
// minutes have passed, whether or not a backup follows.
BackupGate check_backup_gate(const BackupGateInputs& in, Instant& last_check);

struct AutoBackupJobInput {
  std::filesystem::path backups_dir;
  core::Project project;
  std::string document_id;
  std::optional<std::filesystem::path> source_path;
  std::uint64_t content_revision = 0;
  std::uint64_t created_unix_millis = 0;
  std::uint64_t job_id = 0;
};

struct AutoBackupJob {
  std::thread thread;
  OneShotReceiver<AutoBackupCompletion> completions;
};

// Starts the job thread; it writes one snapshot, sends the completion and
// then calls `wake` (which may fail silently). An error text when the
// thread cannot be started.
tl::expected<AutoBackupJob, std::string> start_auto_backup_job(AutoBackupJobInput input,
                                                               std::function<void()> wake);

// Milliseconds since the epoch: 0 before it, saturating at the maximum.
std::uint64_t unix_millis(std::chrono::system_clock::time_point now);

}  // namespace quorble::app
