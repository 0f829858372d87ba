#pragma once

// The signature of a document's runtime edit activity: its histories, work
// areas, loop flags, folders, placements and asset counters. The facade
// compares it with the value it last stored to learn that a command was
// recorded, so a session stores it as soon as it is made.

#include <cstdint>

namespace quorble::api::session {

class DocumentSession;

// SipHash-1-3 (zero keys) of the composition id (4 bytes) and the history
// revision (8 bytes).
std::uint64_t history_revision_term(std::uint32_t composition, std::uint64_t revision);

// Any change of the histories, the work areas, the folders, placements and
// asset counters moves it; only compared with its previous value.
std::uint64_t edit_activity_signature(const DocumentSession& session);

}  // namespace quorble::api::session
