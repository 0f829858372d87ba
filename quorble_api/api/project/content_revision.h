#pragma once

// The content revision: a 64-bit fingerprint of a project's saved content
// that ignores which composition was last open and when, key order and
// formatting. Compared only for equality.

#include <cstdint>

#include <nlohmann/json_fwd.hpp>
#include <tl/expected.hpp>

#include "api/diagnostics/general_error.h"


namespace quorble::api::project {

using DocumentContentRevision = std::uint64_t;

// Every object's keys in ascending byte order, at every depth; arrays keep
// their order.
nlohmann::json canonical_json_value(const nlohmann::json& value);

// The revision of a document given as a value tree: the last-opened
// composition and time are neutralised, the tree is canonicalised and
// written compactly, and the text is hashed with zero-keyed SipHash-1-3
// (its byte count as a little-endian u64, then its bytes).
tl::expected<DocumentContentRevision, diagnostics::GeneralError> project_content_revision_from_value(
    nlohmann::json document);

struct ProjectData;

// The same revision of a record, hashed from its canonical text written
// straight from the record (no tree, no copies); a record made for writing
// takes its component stacks from the live project.
tl::expected<DocumentContentRevision, diagnostics::GeneralError> project_content_revision(const ProjectData& data);

}  // namespace quorble::api::project
