#pragma once

// Carrying out a previewed project mutation on a detached copy of the
// project. The checks here are a second line of defence behind the
// preview; any failure stops the request and the caller drops the copy, so
// the live project never sees half of a change.

#include <cstdint>

#include <tl/expected.hpp>

#include "api/diagnostics/general_error.h"
#include "api/session/mutation_preview.h"
#include "api/session/mutation_request.h"
#include "api/session/project_references.h"

namespace quorble::api::session {

using ApplyResult = tl::expected<void, diagnostics::GeneralError>;

// Runs the request's steps on `copy`; `live_index` is the index of the live
// project built just before. Fills the summary (which starts with
// content_changed set and everything else absent).
ApplyResult apply_request(const ProjectMutationRequest& request, core::Project& copy,
                          const ProjectReferenceIndex& live_index, ProjectMutationSummary& summary);

// Deletes every layer the index lists as using the asset, then the asset
// and its folder placement; "asset {id} not found" when absent.
ApplyResult remove_asset_and_consumers(core::Project& project, const ProjectReferenceIndex& index,
                                       std::uint64_t asset_id);

}  // namespace quorble::api::session
