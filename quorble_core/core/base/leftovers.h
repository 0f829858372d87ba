#pragma once

// Files our writers leave behind when the program dies in the middle of a
// write, and removing them once their writer is gone. A writer names its
// temporary files after the target, a marker, its process id and an
// attempt number ("scene.json.quorble-tmp-812-0"); a name of that form
// whose process no longer exists can belong to nobody. A process that
// still exists keeps its files, even when the id was taken over by another
// program: a leftover stays rather than a live write being broken.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "core/base/io_error.h"

namespace quorble::core {

// Whether a process with this id exists. This process exists, and so does
// one we may not signal.
bool process_exists(long pid) noexcept;

// The writer of a file named "<target name><marker><pid>-<n>" (both numbers
// decimal): its process id, or none when `name` has another form. An empty
// `target_name` stands for any non-empty name before the marker.
std::optional<long> leftover_writer(std::string_view name, std::string_view target_name,
                                    std::string_view marker) noexcept;

// Removes from `folder` every file named after `target_name` (any target
// when empty) with one of `markers` whose writer is gone. Only plain files
// and symbolic links are removed, a link itself and never what it points
// at; anything else of such a name stays. A folder that is itself a link
// is not entered. Returns the names removed.
std::vector<std::string> remove_stale_leftovers(const std::filesystem::path& folder,
                                                std::string_view target_name,
                                                std::span<const std::string_view> markers);

// Removes the entry `name` of the open folder `dir_fd` and, when it is a
// folder, everything inside it, never following a symbolic link (a link is
// removed itself). A missing entry is success.
tl::expected<void, IoError> remove_tree_at(int dir_fd, const std::string& name);

}  // namespace quorble::core
