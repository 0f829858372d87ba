#pragma once

// Atomic replacement of settings files, with the settings error codes, and
// the user-facing form of a failed file operation on a settings path.

#include <filesystem>
#include <span>
#include <string_view>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "core/base/io_error.h"

namespace quorble::api::storage {

using diagnostics::AppError;

// `code` with message key "settings.io_failed", context "path" (shown with
// invalid UTF-8 replaced) and "error", retryable after a user action, and
// the recovery action "open_settings_folder".
AppError storage_io_error(std::string_view code, const std::filesystem::path& path, const core::IoError& error);

// The path as shown to users: invalid UTF-8 replaced by U+FFFD.
std::string path_display(const std::filesystem::path& path);

// Replaces the file at `path` with `bytes` through a temporary sibling
// (core/base/atomic_file.h). Errors: "settings.invalid_path" (no file name),
// "settings.temp_exhausted" (100 sibling names taken), "settings.temp_create"
// (the sibling could not be created), "settings.publish" (writing, flushing,
// renaming or the folder flush failed). "path" always names the target.
tl::expected<void, AppError> atomic_write(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quorble::api::storage
