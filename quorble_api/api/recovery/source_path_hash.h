#pragma once

// A short fixed-width key for a project file's path, equal for every way of
// writing the path of one existing file (absolute, relative, through a
// symbolic link). Crash-recovery snapshots are grouped by it and a document
// saved to a file is known by "source-" followed by it.

#include <filesystem>
#include <string>

namespace quorble::api::recovery {

// 16 lower-case hexadecimal digits: 64-bit FNV-1a over the UTF-8 text of the
// canonical path (invalid bytes replaced by U+FFFD). A path that does not
// exist is used as given when absolute, else joined to the working
// directory, without removing "." or "..".
std::string source_path_hash(const std::filesystem::path& path);

}  // namespace quorble::api::recovery
