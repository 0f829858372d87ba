#pragma once

// File paths compared the way the editor's lists treat them: component by
// component, so a repeated separator, a "." that is not the first component
// and a trailing separator make no difference, while ".." is an ordinary
// component and letter case counts. Nothing is resolved on disk.

#include <filesystem>
#include <string_view>
#include <vector>

namespace quorble::editor_state {

// The components of `path`: "/" for a leading separator, then every
// non-empty part between separators, "." only as the first part of a
// relative path.
std::vector<std::string_view> path_components(std::string_view path);

bool same_path(std::string_view a, std::string_view b);
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The file-system status of what `path` names can be read, following
// symbolic links; a path holding a zero byte names nothing.
bool path_exists(const std::filesystem::path& path);

}  // namespace quorble::editor_state
