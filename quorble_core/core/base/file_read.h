#pragma once

// Reading a small file whole: settings, recovery metadata, log files, and
// files named by a project (fonts, images) whose size is capped.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "core/base/io_error.h"

namespace quorble::core {

// The file's bytes, or the error that stopped the open or a read.
tl::expected<std::string, IoError> read_whole_file(const std::filesystem::path& path);

// The bytes of a regular file of at most `max_bytes`. Opening never waits on
// a pipe or device, the type and size are checked on the opened descriptor
// (a file swapped after a check cannot slip through), and the cap holds for
// what is read while the file grows. Errors: the system's text, "not a
// regular file" or "file larger than {max_bytes in MiB} MiB".
tl::expected<std::vector<std::uint8_t>, std::string> read_regular_file(
    const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace quorble::core
