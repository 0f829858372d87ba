#pragma once

// The version part of every by-name result cache key. A property's
// evaluated value may be filed under any spelling of its name, and its
// version stamps under another, so the cache version is the newest stamp
// over all spellings of the name (and of the whole value a channel belongs
// to). Computing that list is text work; a memo in the evaluator keeps the
// answer until any property of the same layer is bumped.

#include <cstdint>
#include <string_view>

#include "core/property/id.h"
#include "core/types/entity.h"

namespace quorble::core {

class VersionTracker;
struct Evaluator;

// `id` is PropertyId::from_str(name); it keys the memo only. 0 when no
// spelling of the property was ever bumped.
std::uint64_t property_cache_version_with_id(const VersionTracker& tracker, Evaluator& caches,
                                             EntityId entity, std::string_view name,
                                             PropertyId id);

}  // namespace quorble::core
