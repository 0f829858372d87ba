#pragma once

// The content revision of a live project: a 64-bit digest of everything the
// project saves (not which composition was open last, nor when), compared
// only for equality to tell whether the document changed.

#include <cstdint>

#include <tl/expected.hpp>

#include "api/diagnostics/general_error.h"
#include "core/project/project.h"

namespace quorble::api::session {

tl::expected<std::uint64_t, diagnostics::GeneralError> project_revision(const core::Project& project);

}  // namespace quorble::api::session
