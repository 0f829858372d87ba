#pragma once

// The bundled sample projects: "share/quorble/Samples" under the parent of
// the executable's folder (the build writes the sample there beside its
// program folder, an installation puts it under the prefix).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace quorble::app {

// None when the executable's path cannot be read or has no parent folder.
std::optional<std::filesystem::path> bundled_samples_dir();
// The regular files with the extension exactly ".quorble", in path order.
// A missing folder has no samples; an error while listing is returned.
tl::expected<std::vector<std::filesystem::path>, std::string> discover_samples(
    const std::optional<std::filesystem::path>& folder);

}  // namespace quorble::app
