#pragma once

// Crash-recovery snapshots of the open project, kept in the backups folder.
//
// A snapshot is a pair of files sharing a stem: the project document
// ("<stem>.project.json") and a small metadata file ("<stem>.recovery.json")
// written last, atomically, which makes the snapshot visible; every listing
// starts from the metadata files. Snapshots are grouped by their source: the
// project file's path hash, or the document id of a document never saved.
// Writing a snapshot prunes old ones by age, count per source and total
// size, never the snapshot just written.
//
// The repository holds no lock and no state besides its settings; the
// automatic backup writes on a worker thread while the main thread lists and
// discards. Unreadable metadata files are skipped, and deleting a file that
// is already gone is no error, so such overlaps do not fail.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "api/recovery/project_format.h"
#include "api/recovery/recovery_error.h"

namespace quorble::api::recovery {

struct RecoverySnapshotRequest {
  // Writes the project being snapshotted.
  SaveProjectTo save_project;
  std::string document_id;
  std::string app_version;
  // The project file the document was opened from or saved to.
  std::optional<std::filesystem::path> source_path;
  std::uint64_t content_revision = 0;
  std::uint64_t created_unix_millis = 0;
};

inline constexpr std::uint32_t kRecoveryMetadataVersion = 1;

struct RecoveryMetadata {
  std::uint32_t metadata_version = kRecoveryMetadataVersion;
  std::string document_id;
  std::optional<std::string> source_path_hash;
  std::optional<std::string> source_display_name;
  std::uint64_t content_revision = 0;
  std::uint64_t created_unix_millis = 0;
  std::string app_version;
  std::uint32_t project_schema_version = kProjectSchemaVersion;
  std::string project_file_name;

  friend bool operator==(const RecoveryMetadata&, const RecoveryMetadata&) = default;
};

// The metadata file's text: pretty JSON, members in declaration order.
std::string recovery_metadata_text(const RecoveryMetadata& metadata);
// Reads a metadata file's text: members in any order, unknown members
// ignored, the two source members optional, a member given twice or a
// number beyond its width refused. The message on failure.
tl::expected<RecoveryMetadata, std::string> read_recovery_metadata(std::string_view text);

// "recovery-<sanitised id>-<millis>-<revision as 16 hex digits>": the id cut
// to 96 characters, everything but ASCII letters, digits and "-" as "_".
std::string recovery_snapshot_stem(std::string_view document_id, std::uint64_t created_unix_millis,
                                   std::uint64_t content_revision);

struct RecoveryBundle {
  std::filesystem::path metadata_path;
  std::filesystem::path project_path;
  RecoveryMetadata metadata;
  std::uint64_t total_bytes = 0;
  bool project_file_name_valid = false;
};

enum class RecoveryCandidateStatusKind : std::uint8_t {
  Valid,
  MissingProject,
  UnsupportedMetadataVersion,
  UnsupportedProjectVersion,
  Invalid,
};

struct RecoveryCandidateStatus {
  RecoveryCandidateStatusKind kind = RecoveryCandidateStatusKind::Valid;
  // The version found (the two Unsupported kinds).
  std::uint32_t found_version = 0;
  // Invalid only.
  std::string message;
  ProjectLoadErrorKind load_kind = ProjectLoadErrorKind::Io;

  friend bool operator==(const RecoveryCandidateStatus&, const RecoveryCandidateStatus&) = default;
};

struct RecoveryCandidate {
  std::filesystem::path metadata_path;
  std::filesystem::path project_path;
  RecoveryMetadata metadata;
  std::uint64_t total_bytes = 0;
  RecoveryCandidateStatus status;
};

struct RecoveryRepository {
  std::filesystem::path root;
  std::size_t keep_per_source = 10;
  std::uint64_t max_total_bytes = 512ull * 1024 * 1024;
  std::chrono::nanoseconds max_age = std::chrono::seconds(30LL * 24 * 60 * 60);
  // Reads the stored projects back; must outlive the repository.
  const ProjectFormat* format = nullptr;

  // The repository every caller uses: the backups folder with the limits
  // above.
  static RecoveryRepository in(std::filesystem::path backups_dir, const ProjectFormat& format);

  // Writes the project, then the metadata, validates what was written and
  // prunes. The new snapshot is never pruned; a snapshot that does not read
  // back as a valid project is an error ("recovery.snapshot_invalid"), not a
  // success.
  tl::expected<RecoveryCandidate, RecoveryError> write_snapshot(const RecoverySnapshotRequest& request) const;

  // Deletes snapshots older than max_age, beyond keep_per_source per source,
  // and the oldest while the total exceeds max_total_bytes; `keep` (a
  // metadata path) is never deleted.
  tl::expected<void, RecoveryError> apply_retention(
      std::uint64_t now_unix_millis, const std::optional<std::filesystem::path>& keep = std::nullopt) const;

  // Every readable metadata file, in folder listing order.
  tl::expected<std::vector<std::pair<std::filesystem::path, RecoveryMetadata>>, RecoveryError> read_all_metadata()
      const;

  RecoveryBundle bundle_from_metadata(std::filesystem::path metadata_path, RecoveryMetadata metadata) const;
  RecoveryCandidate candidate_from_metadata(std::filesystem::path metadata_path, RecoveryMetadata metadata) const;

  // The snapshots of one source (or, without a source, of every document
  // never saved), newest first.
  tl::expected<std::vector<RecoveryCandidate>, RecoveryError> scan_for_source(
      const std::optional<std::filesystem::path>& source_path) const;

  // The newest valid snapshot newer than `newer_than_unix_millis` whose
  // content differs from `current_revision`.
  tl::expected<std::optional<RecoveryCandidate>, RecoveryError> newest_distinct_valid_for_source(
      const std::optional<std::filesystem::path>& source_path, std::optional<std::uint64_t> newer_than_unix_millis,
      std::optional<std::uint64_t> current_revision) const;

  tl::expected<void, RecoveryError> discard(const RecoveryCandidate& candidate) const;
  // How many snapshots the source had.
  tl::expected<std::size_t, RecoveryError> discard_all_for_source(
      const std::optional<std::filesystem::path>& source_path) const;

  // Removes the temporaries and previous-version copies that snapshot
  // writes of processes now gone left in the folder. Run once at start-up:
  // a writer only ever removes the leftovers of the file it writes, and
  // every snapshot has a file name of its own. Returns the names removed.
  std::vector<std::string> remove_stale_temporaries() const;
};

}  // namespace quorble::api::recovery
