#include "api/project/load_error.h"

#include <fmt/format.h>

#include "api/diagnostics/general_error.h"
#include "core/base/io_error.h"
#include "core/base/json_read.h"

namespace quorble::api::project {

std::string_view project_load_error_translation_key(ProjectLoadErrorKind kind) noexcept {
  switch (kind) {
    case ProjectLoadErrorKind::Io: return "project.load_io_failed";
    case ProjectLoadErrorKind::Parse: return "project.load_parse_failed";
    case ProjectLoadErrorKind::FutureVersion: return "project.load_future_version";
    case ProjectLoadErrorKind::Schema: return "project.load_schema_failed";
    case ProjectLoadErrorKind::Reference: return "project.load_reference_failed";
  }
  return "project.load_io_failed";
}

std::string_view project_load_error_english_text(ProjectLoadErrorKind kind) noexcept {
  switch (kind) {
    case ProjectLoadErrorKind::Io: return "The project file could not be read.";
    case ProjectLoadErrorKind::Parse: return "The project file contains invalid JSON.";
    case ProjectLoadErrorKind::FutureVersion: return "This project was created by a newer version of Quorble.";
    case ProjectLoadErrorKind::Schema: return "The project schema could not be read.";
    case ProjectLoadErrorKind::Reference: return "The project contains invalid references.";
  }
  return "The project file could not be read.";
}

ProjectLoadError ProjectLoadError::make(ProjectLoadErrorKind kind, const std::filesystem::path& path,
                                        std::string diagnostic, std::optional<std::string> location,
                                        std::optional<std::string> entity) {
  ProjectLoadError out;
  out.path = path;
  out.diagnostic = std::move(diagnostic);
  out.location = std::move(location);
  out.entity = std::move(entity);
  out.kind = kind;
  return out;
}

std::string json_reading_position(const core::JsonError& error) {
  if (!error.position) return {};
  return fmt::format("line {}, column {}", error.position->line, error.position->column);
}

ProjectLoadError ProjectLoadError::from_json(ProjectLoadErrorKind kind, const std::filesystem::path& path,
                                             const core::JsonError& error, std::optional<std::string> location,
                                             std::optional<std::string> entity) {
  if (!location && error.position) location = json_reading_position(error);
  return make(kind, path, error.message, std::move(location), std::move(entity));
}

ProjectLoadError ProjectLoadError::from_io(const std::filesystem::path& path, const core::IoError& error,
                                           std::optional<std::string> location, std::optional<std::string> entity) {
  return make(ProjectLoadErrorKind::Io, path, error.text(), std::move(location), std::move(entity));
}

ProjectLoadError ProjectLoadError::from_general(ProjectLoadErrorKind kind, const std::filesystem::path& path,
                                                const diagnostics::GeneralError& error,
                                                std::optional<std::string> location,
                                                std::optional<std::string> entity) {
  return make(kind, path, error.text(), std::move(location), std::move(entity));
}

std::string ProjectLoadError::to_string() const {
  std::string out = diagnostic;
  if (location) {
    out += " at ";
    out += *location;
  }
  if (entity) {
    out += " (entity ";
    out += *entity;
    out += ')';
  }
  return out;
}

recovery::ProjectLoadFailure ProjectLoadError::to_failure() const { return {to_string(), kind}; }

}  // namespace quorble::api::project
