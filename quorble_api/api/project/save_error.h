#pragma once

// Atomic replacement of project files and the one failure value of a
// project save.
//
// A project file is replaced through a temporary sibling created
// exclusively beside it ("<name>.quorble-tmp-<pid>-<n>"), written whole,
// flushed and renamed over the target. Unlike settings files, the previous
// file is first copied to a flushed "rollback" sibling
// ("<name>.quorble-rollback-<pid>-<n>") that is moved back when publishing
// or flushing the folder fails, so a failed save always leaves the previous
// project in place. A save first removes the siblings that earlier saves of
// the same file left when their process died.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "core/base/function_ref.h"
#include "core/base/io_error.h"

namespace quorble::core {
struct JsonError;
}
namespace quorble::api::diagnostics {
class GeneralError;
}

namespace quorble::api::project {

enum class ProjectSaveStage : std::uint8_t {
  Validate,
  AllocateTemporary,
  Write,
  FileSync,
  PreserveOriginal,
  Publish,
  DirectorySync,
};

// "validate", "allocate_temporary", ... as used in messages.
std::string_view project_save_stage_text(ProjectSaveStage stage) noexcept;
// "Validate", "AllocateTemporary", ...
std::string_view project_save_stage_debug(ProjectSaveStage stage) noexcept;

struct ProjectSaveError {
  ProjectSaveStage stage = ProjectSaveStage::Validate;
  // The file being saved; never a temporary or rollback path.
  std::filesystem::path path;
  // The cause's display text.
  std::string diagnostic;

  static ProjectSaveError make(ProjectSaveStage stage, const std::filesystem::path& path, std::string diagnostic);
  static ProjectSaveError from_io(ProjectSaveStage stage, const std::filesystem::path& path,
                                  const core::IoError& error);
  // Always at Validate.
  static ProjectSaveError from_json(const std::filesystem::path& path, const core::JsonError& error);
  static ProjectSaveError from_general(ProjectSaveStage stage, const std::filesystem::path& path,
                                       const diagnostics::GeneralError& error);

  // "project save failed during <stage> for <path>: <diagnostic>".
  std::string display_text() const;
  // ProjectSaveError { stage: Publish, path: "...", diagnostic: "..." }
  std::string debug_text() const;

  friend bool operator==(const ProjectSaveError&, const ProjectSaveError&) = default;
};

// The markers of the two siblings in their names.
inline constexpr std::string_view kProjectTemporaryMarker = ".quorble-tmp-";
inline constexpr std::string_view kProjectRollbackMarker = ".quorble-rollback-";

inline constexpr std::string_view kNoTemporaryProjectFile = "could not allocate a temporary project file";
inline constexpr std::string_view kNoRollbackProjectFile = "could not allocate a rollback project file";
inline constexpr std::string_view kProjectPathWithoutName = "project path must include a file name";

// "<file name>.quorble-<label>-<pid>-<counter>" beside the path; fails at
// AllocateTemporary when the path does not end in a plain name.
tl::expected<std::filesystem::path, ProjectSaveError> sibling_path(const std::filesystem::path& path,
                                                                   std::string_view label, std::uint32_t counter);

// Writes the whole content into the open temporary file descriptor.
using ProjectWriteHook = core::FunctionRef<tl::expected<void, core::IoError>(int fd)>;

tl::expected<void, ProjectSaveError> atomic_write_with_hook(const std::filesystem::path& path,
                                                            ProjectWriteHook write);
tl::expected<void, ProjectSaveError> atomic_write_bytes(const std::filesystem::path& path,
                                                        std::span<const std::byte> bytes);
tl::expected<void, ProjectSaveError> atomic_write_bytes(const std::filesystem::path& path, std::string_view bytes);

// Writes all bytes to a descriptor, retrying interrupted writes; a write
// that takes nothing is "failed to write whole buffer".
tl::expected<void, core::IoError> write_all_to_fd(int fd, std::span<const std::byte> bytes);
tl::expected<void, core::IoError> write_all_to_fd(int fd, std::string_view bytes);
// fsync, retried while interrupted.
tl::expected<void, core::IoError> flush_fd(int fd);

// Removes a folder with everything inside it, or a file; a missing path is
// success.
tl::expected<void, core::IoError> remove_file_or_directory(const std::filesystem::path& path);

// The steps of the protocol a test can make fail.
enum class ProjectWriteCall : std::uint8_t { CreateTemporary, FileSync, CreateRollback, Publish, DirectorySync };

// Test seam: a non-zero errno returned by `fault` makes that step fail.
tl::expected<void, ProjectSaveError> atomic_write_with_faults(const std::filesystem::path& path,
                                                              ProjectWriteHook write,
                                                              core::FunctionRef<int(ProjectWriteCall)> fault);

}  // namespace quorble::api::project
