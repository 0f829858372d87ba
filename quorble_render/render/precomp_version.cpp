#include "render/precomp_version.h"

#include "core/base/hash.h"
#include "core/project/project.h"

namespace quorble::render {

std::uint64_t precomp_timed_version(const core::Project& project, std::uint32_t composition_id,
                                    std::uint64_t base_version, double time) {
  core::Hasher h;
  h.write_u64(base_version);
  h.write_f64(time);
  h.write_u64(project.compute_frame_version_hash(composition_id, time));
  return h.finish();
}

}  // namespace quorble::render
