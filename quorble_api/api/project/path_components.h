#pragma once

// Paths compared as lists of components, the way the package code tells
// whether two names mean the same file without asking the file system:
// repeated separators, "." components and a trailing separator make no
// difference; ".." stays an ordinary component and letter case counts.

#include <filesystem>
#include <vector>

namespace quorble::api::project {

// The components of `path` with every "." and empty component left out (a
// root stays as its own first component).
std::vector<std::filesystem::path> normalized_components(const std::filesystem::path& path);

bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether `path` begins with every component of `base` (a path equal to
// `base` does too).
bool path_starts_with_components(const std::filesystem::path& path, const std::filesystem::path& base);

}  // namespace quorble::api::project
