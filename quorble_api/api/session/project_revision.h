#pragma once

// The content revision of a live project: its document record digested the
// way a saved file's is, so an observation and a save agree.

#include <cstdint>

#include <tl/expected.hpp>

#include "api/diagnostics/general_error.h"
#include "core/project/project.h"

namespace quorble::api::session {

tl::expected<std::uint64_t, diagnostics::GeneralError> project_revision(const core::Project& project);

}  // namespace quorble::api::session
