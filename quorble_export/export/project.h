#pragma once

// The project an export or a background render works on: an owned copy,
// so the editor keeps editing its own while a job runs.

#include <tl/expected.hpp>

#include <cstdint>

#include "core/project/project.h"
#include "export/job.h"

namespace quorble::export_ {

// "composition {id} not found".
tl::expected<core::Composition*, ExportError> require_composition(core::Project& project, std::uint32_t id);

// The content revision of the project's document form (the value the
// interface records as a request's expected revision).
tl::expected<std::uint64_t, ExportError> project_content_revision(const core::Project& project);

}  // namespace quorble::export_
