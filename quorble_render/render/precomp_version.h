#pragma once

// The version of a nested composition's picture at a nested time: cached
// precomposition outputs are keyed by it, so a change anywhere inside the
// nested composition (or of the layer showing it, or of the time) gives a
// new key and the old output ages out.

#include <cstdint>
#include <functional>

namespace quorble::core {
class Composition;
class Project;
}  // namespace quorble::core

namespace quorble::render {

// SipHash-1-3 (zero keys) over the base version, the time's bit pattern and
// the project's frame version hash of the composition at that time, each
// as 8 little-endian bytes. The base version is the precomposition layer's
// content version; the time is the nested time.
std::uint64_t precomp_timed_version(const core::Project& project, std::uint32_t composition_id,
                                    std::uint64_t base_version, double time);
// The same over compositions found by id (null: missing).
std::uint64_t precomp_timed_version(
    const std::function<const core::Composition*(std::uint32_t)>& find,
    std::uint32_t composition_id, std::uint64_t base_version, double time);

}  // namespace quorble::render
