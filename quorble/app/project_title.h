#pragma once

// The window title of a document: its saved file's stem, else the active
// composition's name, else "Untitled"; an asterisk while it has unsaved
// changes; then the product name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorble::app {

// The file name without its last extension: "a.b.quorble" gives "a.b",
// ".hidden" (its only dot first) keeps its whole name. None when the path
// ends in no normal file name ("", "/", "..", "dir/").
std::optional<std::string> project_file_stem(const std::filesystem::path& path);

// "{name}{*} - Quorble".
std::string project_window_title(const std::optional<std::string>& saved_path,
                                 const std::optional<std::string>& composition_name, bool dirty);

}  // namespace quorble::app
