#pragma once

// Telling the three stored forms of a project apart, reading a stored
// document's record, and the cheap inspection crash recovery runs on every
// candidate file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include <tl/expected.hpp>

#include "api/project/content_revision.h"
#include "api/project/document.h"
#include "api/project/load_error.h"
#include "api/recovery/project_format.h"
#include "core/project/project.h"

namespace quorble::api::project {

// Whether the path names a single-file package: its last component's
// extension is "quorble" in any letter case (".quorble" alone has none).
bool is_quorble_path(const std::filesystem::path& path);

enum class ProjectStorageForm : std::uint8_t { Document, DirectoryPackage, SingleFilePackage };

// An existing regular file with the package extension is a single-file
// package, a folder a directory package, anything else a plain document.
ProjectStorageForm project_storage_form(const std::filesystem::path& path);

struct ProjectInspection {
  // Modification time of the inspected file; absent when unknown or before 1970.
  std::optional<std::uint64_t> modified_unix_ms;
  std::uint32_t version = 0;
  bool is_current = false;
};

// Reads only the version and the modification time; an older or newer
// version is no error here.
tl::expected<ProjectInspection, ProjectLoadError> inspect_project(const std::filesystem::path& path);

// The document bytes of any form, and the path errors about them name.
struct StoredDocument {
  std::string bytes;
  std::filesystem::path document_path;
};
tl::expected<StoredDocument, ProjectLoadError> read_stored_document(const std::filesystem::path& path);

// The record of a stored project of any form with its layers' components
// rewritten into the current layouts.
tl::expected<ProjectData, ProjectLoadError> read_project_record(const std::filesystem::path& path);

// The document bytes as a ready project: the record read and checked, the
// project rebuilt, its assets' availability refreshed.
tl::expected<core::Project, ProjectLoadError> decode_project_bytes(std::string_view bytes,
                                                                   const std::filesystem::path& path);

// A project from any of the three forms; a package's embedded assets are
// unpacked (single file) or resolved inside the folder, and the assets
// pointed at them. A read fails as a whole. A missing package with a
// backup beside it fails with kMissingPackageWithBackup and names the
// backup, never silently opening it.
tl::expected<core::Project, ProjectLoadError> read_project(const std::filesystem::path& path);

inline constexpr std::string_view kMissingPackageWithBackup =
    "project file is missing; an interrupted save left the previous version at ";

// The newest "<name>.backup-<pid>-<n>" file beside a single-file package
// path that does not exist; none otherwise.
std::optional<std::filesystem::path> interrupted_save_backup(const std::filesystem::path& package);

// Moves that backup back to the package path, only while the path is
// still free; returns the backup's former path.
tl::expected<std::filesystem::path, ProjectLoadError> restore_interrupted_save_backup(
    const std::filesystem::path& package);

// A plain document with the content revision of the record derived again
// from the rebuilt project (what crash recovery compares).
struct ProjectSnapshot {
  core::Project project;
  DocumentContentRevision revision = 0;
};
tl::expected<ProjectSnapshot, ProjectLoadError> read_project_snapshot(const std::filesystem::path& path);

// Crash recovery's view of the project file format.
class ProjectFileFormat final : public recovery::ProjectFormat {
 public:
  tl::expected<recovery::ProjectInspection, recovery::ProjectLoadFailure> inspect_project(
      const std::filesystem::path& path) const override;
  tl::expected<std::uint64_t, recovery::ProjectLoadFailure> read_project_revision(
      const std::filesystem::path& path) const override;
};

}  // namespace quorble::api::project
