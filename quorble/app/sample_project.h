#pragma once

// The bundled sample: a short composition of animated shapes, a text layer
// and a blurred shape, built through the facade as a user would build it.

#include <filesystem>
#include <string>

#include <tl/expected.hpp>

#include "core/project/project.h"

namespace quorble::app {

tl::expected<core::Project, std::string> build_sample_project();
// Builds the sample and writes it as a single-file package.
tl::expected<void, std::string> write_sample_project(const std::filesystem::path& path);

}  // namespace quorble::app
