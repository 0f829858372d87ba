#pragma once

// Reading a small file whole: settings, recovery metadata, log files.

#include <filesystem>
#include <string>

#include <tl/expected.hpp>

#include "core/base/io_error.h"

namespace quorble::core {

// The file's bytes, or the error that stopped the open or a read.
tl::expected<std::string, IoError> read_whole_file(const std::filesystem::path& path);

}  // namespace quorble::core
