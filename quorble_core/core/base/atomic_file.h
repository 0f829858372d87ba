#pragma once

// Replacing a file atomically: the one writer behind settings files,
// crash-recovery snapshots and project files.
//
// The new bytes go into a sibling of the target created exclusively
// (O_EXCL, so an existing file or symbolic link under that name is never
// opened), named after the target: its file name, ".quorble-tmp-", the
// process id, "-" and an attempt number 0..99. The sibling is written whole,
// flushed to the device, closed, renamed over the target in one step (a
// symbolic link at the target is replaced, never followed), and the folder
// is flushed. On any failure before the rename the target is untouched and
// the sibling is removed; a failure of the final folder flush leaves the new
// content in place and is still reported.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include <tl/expected.hpp>

#include "core/base/function_ref.h"
#include "core/base/io_error.h"

namespace quorble::core {

// The step of an atomic replacement that failed. The names are those of the
// project save errors' stages, which report them.
enum class AtomicWriteStage : std::uint8_t {
  // The target has no file name (empty, the root, or ending in "..").
  InvalidPath,
  // Creating the sibling; `names_exhausted` when all 100 names were taken.
  AllocateTemporary,
  Write,
  // Flushing or closing the sibling.
  FileSync,
  Publish,
  DirectorySync,
};

std::string_view atomic_write_stage_name(AtomicWriteStage stage) noexcept;

struct AtomicWriteError {
  AtomicWriteStage stage = AtomicWriteStage::Write;
  IoError io;
  bool names_exhausted = false;
};

inline constexpr std::string_view kAtomicTempMarker = ".quorble-tmp-";
inline constexpr unsigned kAtomicTempAttempts = 100;

// The sibling name of one attempt: "<file name>.quorble-tmp-<pid>-<attempt>".
std::filesystem::path atomic_temp_sibling(const std::filesystem::path& target, long pid, unsigned attempt);

tl::expected<void, AtomicWriteError> atomic_write_file(const std::filesystem::path& target,
                                                       std::span<const std::byte> bytes);
tl::expected<void, AtomicWriteError> atomic_write_file(const std::filesystem::path& target, std::string_view bytes);

// The system calls an atomic replacement makes, each of which a test can make
// fail.
enum class AtomicWriteCall : std::uint8_t {
  CreateTemporary,
  Write,
  FileSync,
  Close,
  Rename,
  OpenDirectory,
  DirectorySync,
};

// Test seam: `fault` is asked before each call; a non-zero errno it returns
// makes that call fail with it.
tl::expected<void, AtomicWriteError> atomic_write_file_with_faults(const std::filesystem::path& target,
                                                                   std::span<const std::byte> bytes,
                                                                   FunctionRef<int(AtomicWriteCall)> fault);

struct FolderSyncError {
  // The folder could not be opened (otherwise the flush failed).
  bool at_open = false;
  IoError io;
};

// Flushes a folder's entries to the device (open read-only, fsync, close),
// repeating the flush while a signal interrupts it.
tl::expected<void, FolderSyncError> sync_folder(const std::filesystem::path& folder);

}  // namespace quorble::core
