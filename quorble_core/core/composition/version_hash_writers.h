#pragma once

// Byte encodings the composition's version hashes feed beyond the hasher's
// own typed writers. The preview frame cache names the frames it keeps on
// disk by hashes built from these bytes, so they must not change across
// builds.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/hash.h"
#include "core/types/entity.h"

namespace quorble::core {

class Composition;
class EvaluationContext;
struct ProjectAsset;

// The layer key K = (slot index << 32) | slot version, one little-endian u64.
// (EntityId::hash_into writes the two halves the other way round.)
inline std::uint64_t layer_hash_key(EntityId layer) noexcept {
  return (static_cast<std::uint64_t>(layer.index()) << 32) | layer.version();
}
inline void write_layer_key(Hasher& hasher, EntityId layer) noexcept {
  hasher.write_u64(layer_hash_key(layer));
}

// Presence of an optional or an enumeration's variant index: 8 bytes.
inline void write_tag(Hasher& hasher, std::uint64_t tag) noexcept { hasher.write_u64(tag); }

// A file path as its components: the bytes between "/" separators, skipping
// empty components and a "." component that follows a separator, then the
// number of bytes written as u64. "a//b", "a/./b" and "a/b/" therefore hash
// like "a/b"; a leading "./" is kept.
void write_file_path(Hasher& hasher, std::string_view path) noexcept;

// The registry asset an Image, Video or Audio content names by its asset id
// text; none for other contents, unreadable ids and unknown assets.
std::optional<ProjectAsset> layer_media_asset(const Composition& composition, EntityId layer);

}  // namespace quorble::core
