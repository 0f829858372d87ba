#pragma once

#include <filesystem>

#include <tl/expected.hpp>

#include "core/base/io_error.h"

namespace quorble::api::recovery {

// Flushes a folder's entries to the device after files in it were deleted. A
// folder that does not exist (its status cannot be read) counts as success.
tl::expected<void, core::IoError> sync_directory(const std::filesystem::path& folder);

}  // namespace quorble::api::recovery
