#pragma once

// The one failure value of every road that reads a project: a plain
// document, a folder package, a single-file package, a recovery snapshot or
// an inspection.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "api/recovery/project_format.h"

namespace quorble::core {
struct IoError;
struct JsonError;
}  // namespace quorble::core

namespace quorble::api::diagnostics {
class GeneralError;
}

namespace quorble::api::project {

// Shared with crash recovery, which reports the same classes of failure.
using ProjectLoadErrorKind = recovery::ProjectLoadErrorKind;

// Translation key and English text under which the interface words a kind.
std::string_view project_load_error_translation_key(ProjectLoadErrorKind kind) noexcept;
std::string_view project_load_error_english_text(ProjectLoadErrorKind kind) noexcept;

struct ProjectLoadError {
  // The file the failing step was reading.
  std::filesystem::path path;
  std::string diagnostic;
  // A JSON path ("$.version"), a reading position ("line 3, column 7") or a
  // package record position ("asset_record[2].path").
  std::optional<std::string> location;
  // A layer's persistent id, or an asset id in decimal.
  std::optional<std::string> entity;
  // Only for the unsupported-version error.
  std::optional<std::uint32_t> found_version;
  // A missing single-file package beside the previous version that an
  // interrupted save of an older release moved aside: the interface offers
  // to open this file instead.
  std::optional<std::filesystem::path> interrupted_save_backup;
  ProjectLoadErrorKind kind = ProjectLoadErrorKind::Io;

  static ProjectLoadError make(ProjectLoadErrorKind kind, const std::filesystem::path& path, std::string diagnostic,
                               std::optional<std::string> location = std::nullopt,
                               std::optional<std::string> entity = std::nullopt);
  // The JSON error's message; its text position, when it has one, is the
  // location unless the caller gives one.
  static ProjectLoadError from_json(ProjectLoadErrorKind kind, const std::filesystem::path& path,
                                    const core::JsonError& error, std::optional<std::string> location = std::nullopt,
                                    std::optional<std::string> entity = std::nullopt);
  // Always of kind Io.
  static ProjectLoadError from_io(const std::filesystem::path& path, const core::IoError& error,
                                  std::optional<std::string> location = std::nullopt,
                                  std::optional<std::string> entity = std::nullopt);
  // The general error's outermost message.
  static ProjectLoadError from_general(ProjectLoadErrorKind kind, const std::filesystem::path& path,
                                       const diagnostics::GeneralError& error,
                                       std::optional<std::string> location = std::nullopt,
                                       std::optional<std::string> entity = std::nullopt);

  // "<diagnostic>[ at <location>][ (entity <entity>)]".
  std::string to_string() const;
  std::string display_text() const { return to_string(); }
  // The form crash recovery keeps.
  recovery::ProjectLoadFailure to_failure() const;

  friend bool operator==(const ProjectLoadError&, const ProjectLoadError&) = default;
};

// "line {line}, column {column}".
std::string json_reading_position(const core::JsonError& error);

}  // namespace quorble::api::project
