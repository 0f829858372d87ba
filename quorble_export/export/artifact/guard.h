#pragma once

// Makes an export appear in its destination all at once or not at all.
// Every file of a job is written into a private staging directory inside
// the destination; the publish moves the staged files into place one by
// one, keeping a backup of every file it replaces, and commits by deleting
// the backups and the staging directory. A failure, cancellation or
// time-out during the publish, and dropping a guard never committed, roll
// everything back.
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

class ExportArtifactGuard {
 public:
  // Creates the destination (with parents), resolves it and creates the
  // staging root ".quorble-export-<job id>-<ns since the epoch>.partial".
  static tl::expected<ExportArtifactGuard, ExportError> create(std::uint64_t job_id,
                                                               const std::filesystem::path& destination);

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

  std::filesystem::path destination_root_;
  std::filesystem::path staging_root_;
  // The staging root's name inside the destination.
  std::string staging_name_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> backups_;
  std::vector<std::filesystem::path> published_;
  std::uint64_t job_id_ = 0;
  bool committed_ = false;
  // The destination root opened as a directory; every rename is relative
  // to it. -1 once moved from.
  int root_fd_ = -1;
};

}  // namespace quorble::export_::artifact
