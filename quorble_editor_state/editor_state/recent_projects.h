#pragma once

// The project files opened or saved most recently, newest first, at most
// ten, kept in "recent_projects.json" in the data folder. Paths are stored
// byte for byte as given; two paths are the same entry when they are equal
// component by component (path_components.h).

#include <filesystem>
#include <vector>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "api/storage/app_paths.h"

namespace quorble::editor_state {

inline constexpr std::size_t kMaxRecentProjects = 10;

// The stored value.
struct RecentProjects {
  std::vector<std::filesystem::path> paths;
  bool operator==(const RecentProjects&) const = default;
};

// Drops paths that do not exist, then repeats of earlier entries, then
// everything after the tenth.
void clean_paths(std::vector<std::filesystem::path>& paths);

// The cleaned list; the file is rewritten when cleaning changed it. Never
// fails: problems are logged.
std::vector<std::filesystem::path> load_recent_projects(
    const api::storage::AppPaths& paths = api::storage::app_paths());

// Puts `path` first (as given, whether or not it exists) and saves; the new
// list, or the save's error with the file unchanged.
tl::expected<std::vector<std::filesystem::path>, api::diagnostics::AppError> record_recent_project(
    const std::filesystem::path& path, const api::storage::AppPaths& paths = api::storage::app_paths());

// Saves an empty list.
tl::expected<void, api::diagnostics::AppError> clear_recent_projects(
    const api::storage::AppPaths& paths = api::storage::app_paths());

}  // namespace quorble::editor_state
