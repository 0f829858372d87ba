#pragma once

// Makes an export appear in its destination all at once or not at all,
// across a crash too. Every file of a job is written into a private
// staging directory inside the destination, which the job holds locked
// (flock) for as long as it runs. The publish first flushes the staged
// files and writes a journal into the staging directory naming every entry
// with the identity of its new file and of the file it replaces; then each
// entry keeps a hard link to the file it replaces and its staged file is
// renamed over the destination in one step, so a destination file is never
// missing. Unlinking the journal commits. Until then a failure,
// cancellation or time-out rolls every entry back to the file it replaced,
// and so does the recovery of a staging directory whose job is gone, which
// the next export to that destination and the editor's start-up run before
// anything else: a crash leaves the whole old set of files or the whole new
// one.
//
// Every move is a rename relative to the destination directory opened
// once at creation, with plain file names only, so neither a publish nor a
// rollback can follow a symbolic link out of the destination, even one
// planted while the job runs.

#include <tl/expected.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/job.h"

namespace quorble::export_::artifact {

struct ArtifactPublishEntry {
  // Directly inside the staging root.
  std::filesystem::path staged;
  // Its parent must resolve to the destination root.
  std::filesystem::path destination;
};

struct ExportArtifact {
  std::vector<std::filesystem::path> published;
  std::uint64_t job_id = 0;
  // Sum of the staged files' sizes, saturating.
  std::uint64_t byte_count = 0;
};

struct PublishControl {
  std::shared_ptr<std::atomic<bool>> cancel;
  std::chrono::nanoseconds timeout{0};
};

// A file by its device and inode numbers.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// One entry of a publish as its journal records it.
struct PublishJournalEntry {
  // File names inside the staging root and the destination.
  std::string staged;
  std::string destination;
  FileIdentity staged_file;
  // What the destination held when the publish started (none: nothing).
  std::optional<FileIdentity> replaced;
};

// The journal file's text, and reading it back (none for anything else).
std::string publish_journal_text(const std::vector<PublishJournalEntry>& entries);
std::optional<std::vector<PublishJournalEntry>> read_publish_journal(std::string_view text);

// Where each job notes its staging directory while it runs, so that
// start-up can find what a crash left in any destination:
// <data folder>/PendingExports.
std::filesystem::path pending_publish_folder();

// Recovers every staging directory of `destination` whose job is gone:
// rolls back a publish its journal shows unfinished, then removes the
// directory and its note in `pending_folder`. A directory still locked by
// its job is left alone; so is one whose rollback cannot complete. Returns
// the names removed.
std::vector<std::string> recover_abandoned_staging(const std::filesystem::path& destination,
                                                   const std::filesystem::path& pending_folder = pending_publish_folder());

// Start-up: recovers the staging directory of every job noted in
// `pending_folder` that is gone, and drops its note.
void recover_interrupted_publishes(const std::filesystem::path& pending_folder = pending_publish_folder());

class ExportArtifactGuard {
 public:
  // Creates the destination (with parents), resolves it, recovers what
  // earlier jobs left there, and creates and locks the staging root
  // ".quorble-export-<job id>-<ns since the epoch>.partial".
  static tl::expected<ExportArtifactGuard, ExportError> create(std::uint64_t job_id,
                                                               const std::filesystem::path& destination);
  // Noting publishes under way in `pending_folder` instead of the default.
  static tl::expected<ExportArtifactGuard, ExportError> create(std::uint64_t job_id,
                                                               const std::filesystem::path& destination,
                                                               std::filesystem::path pending_folder);

  ExportArtifactGuard(ExportArtifactGuard&& other) noexcept;
  ExportArtifactGuard& operator=(ExportArtifactGuard&&) = delete;
  ExportArtifactGuard(const ExportArtifactGuard&) = delete;
  ExportArtifactGuard& operator=(const ExportArtifactGuard&) = delete;
  // Rolls back an uncommitted guard; logs a failed rollback.
  ~ExportArtifactGuard();

  // The staging root joined with one plain file name.
  tl::expected<std::filesystem::path, ExportError> stage_path(std::string_view name) const;

  static tl::expected<ExportArtifact, ExportError> publish_with_control(ExportArtifactGuard guard,
                                                                        std::vector<ArtifactPublishEntry> entries,
                                                                        std::shared_ptr<std::atomic<bool>> cancel,
                                                                        std::chrono::nanoseconds timeout);
  static tl::expected<ExportArtifact, ExportError> publish(ExportArtifactGuard guard,
                                                           std::vector<ArtifactPublishEntry> entries);

  tl::expected<void, ExportError> rollback();

  const std::filesystem::path& destination_root() const { return destination_root_; }
  const std::filesystem::path& staging_root() const { return staging_root_; }
  std::uint64_t job_id() const { return job_id_; }
  bool committed() const { return committed_; }

 private:
  ExportArtifactGuard() = default;
  tl::expected<ExportArtifact, ExportError> run_publish(std::vector<ArtifactPublishEntry> entries,
                                                        const std::optional<PublishControl>& control);
  // Rolls back, then returns `failure`, or the rollback's error under
  // `rollback_context` when the rollback failed.
  ExportError fail_after_rollback(ExportError failure, const char* rollback_context);
  tl::expected<void, ExportError> write_journal();
  void write_pending_note();
  void drop_pending_note() noexcept;

  std::filesystem::path destination_root_;
  std::filesystem::path staging_root_;
  // The staging root's name inside the destination.
  std::string staging_name_;
  std::filesystem::path pending_folder_;
  // The note of this job in the pending folder, once written.
  std::optional<std::filesystem::path> pending_note_;
  // The entries of the publish under way; empty before it and once it
  // committed or was rolled back.
  std::vector<PublishJournalEntry> journal_;
  std::vector<std::filesystem::path> published_;
  std::uint64_t job_id_ = 0;
  bool committed_ = false;
  // The destination root opened as a directory; every rename is relative
  // to it. -1 once moved from.
  int root_fd_ = -1;
  // The staging root opened and locked for the guard's life; -1 when none.
  int staging_fd_ = -1;
};

}  // namespace quorble::export_::artifact
