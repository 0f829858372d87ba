#pragma once

// What crash recovery needs of the project file format: writing a project
// document to a path, learning a stored document's version, and reading a
// stored project's content revision. The project file code implements it;
// the repository itself knows nothing of projects.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "core/base/function_ref.h"

namespace quorble::api::recovery {

// The project document version this build writes and fully reads.
inline constexpr std::uint32_t kProjectSchemaVersion = 7;

// Why a project file could not be read, in the order of the project load
// errors' kinds.
enum class ProjectLoadErrorKind : std::uint8_t { Io, Parse, FutureVersion, Schema, Reference };

std::string_view project_load_error_kind_name(ProjectLoadErrorKind kind) noexcept;

struct ProjectLoadFailure {
  // The load error's display text.
  std::string message;
  ProjectLoadErrorKind kind = ProjectLoadErrorKind::Io;
  friend bool operator==(const ProjectLoadFailure&, const ProjectLoadFailure&) = default;
};

struct ProjectInspection {
  std::uint32_t version = 0;
  // Milliseconds since the Unix epoch; absent when unreadable.
  std::optional<std::uint64_t> modified_unix_millis;
};

class ProjectFormat {
 public:
  virtual ~ProjectFormat() = default;
  // Reads only what tells the document's version.
  virtual tl::expected<ProjectInspection, ProjectLoadFailure> inspect_project(
      const std::filesystem::path& path) const = 0;
  // Reads, validates and migrates the stored project as an open would and
  // returns its content revision; changes nothing on disk.
  virtual tl::expected<std::uint64_t, ProjectLoadFailure> read_project_revision(
      const std::filesystem::path& path) const = 0;
};

// Writes the project being snapshotted as a plain project document at the
// path (given as UTF-8 text) atomically; the save error's display text on
// failure.
using SaveProjectTo = core::FunctionRef<tl::expected<void, std::string>(const std::string& path)>;

}  // namespace quorble::api::recovery
