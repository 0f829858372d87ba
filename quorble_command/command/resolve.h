#pragma once

// How commands find what they edit: a property text path resolved once into
// an address kept in the command, and the time rules shared by every
// keyframe edit (frame snapping; keyframe times closer than 0.001 s are the
// same keyframe).

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/property/address.h"
#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}

namespace quorble::command::resolve {

// Fills `cache` on first use with the composition's address for the path
// (never fails: text naming no property gives an address whose field is
// the trimmed text) and answers a copy of it.
core::PropertyAddress cached_property_address(const core::Composition& composition,
                                              core::EntityId layer, std::string_view path,
                                              std::optional<core::PropertyAddress>& cache);

// round(t * fps) / fps with halves away from zero; fps 0 leaves t as is.
double snap_to_frame(double t, std::uint32_t fps) noexcept;

}  // namespace quorble::command::resolve
