#include "render/precomp_version.h"

#include "core/base/hash.h"
#include "core/project/project.h"

namespace quorble::render {

namespace {

std::uint64_t timed_version(std::uint64_t base_version, double time, std::uint64_t frame_version) {
  core::Hasher h;
  h.write_u64(base_version);
  h.write_f64(time);
  h.write_u64(frame_version);
  return h.finish();
}

}  // namespace

std::uint64_t precomp_timed_version(const core::Project& project, std::uint32_t composition_id,
                                    std::uint64_t base_version, double time) {
  return timed_version(base_version, time, project.compute_frame_version_hash(composition_id, time));
}

std::uint64_t precomp_timed_version(
    const std::function<const core::Composition*(std::uint32_t)>& find,
    std::uint32_t composition_id, std::uint64_t base_version, double time) {
  return timed_version(base_version, time,
                       core::compute_frame_version_hash(find, composition_id, time));
}

}  // namespace quorble::render
