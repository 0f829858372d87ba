#pragma once

// A composition as its document record and back, and the compact byte form
// that tells whether a composition's content changed.

#include <cstddef>
#include <filesystem>
#include <string>

#include <tl/expected.hpp>

#include "api/project/document.h"
#include "api/project/load_error.h"

namespace quorble::core {
class Composition;
}

namespace quorble::api::project {

// The composition's record: entities sorted by persistent id, the layer
// order as held, one parent pair per entity sorted by the child's id. Fails
// with "entity missing persistent_id" or "entity has no component stack".
// With `live_components` the entities refer to the composition's component
// stacks instead of holding their trees (EntityData::live_components): a
// record for writing at once, valid while the composition is unchanged.
tl::expected<CompositionData, std::string> composition_data(const core::Composition& composition,
                                                            bool live_components = false);

// The record written compactly (no whitespace outside strings): equal
// content gives equal bytes, so callers compare them to see a change.
tl::expected<std::string, std::string> serialize_composition_content(const core::Composition& composition);

// Rebuilds the composition at `index` of a document's "compositions":
// settings, in/out range clamped into the duration, entities with their
// stored persistent ids, names and layer records (names are set as stored,
// never through a rename that would rewrite other layers' expressions),
// component stacks migrated and read, parent links and the layer order.
// Errors carry the JSON location and the layer's persistent id.
tl::expected<core::Composition, ProjectLoadError> composition_from_data(CompositionData data,
                                                                         std::size_t index,
                                                                         const std::filesystem::path& path);

}  // namespace quorble::api::project
