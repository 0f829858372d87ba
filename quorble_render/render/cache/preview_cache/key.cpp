#include "render/cache/preview_cache/key.h"

#include "core/base/hash.h"

namespace quorble::render::preview_cache {

PreviewCacheScopeKey PreviewCacheScopeKey::from_project_path(
    std::optional<std::string_view> project_path, std::optional<std::uint32_t> active_composition,
    std::string_view render_tag) {
  core::SipHasher13 h;
  h.write_str(project_path ? *project_path : std::string_view("<unsaved-project>"));
  return {h.finish(), active_composition, std::string(render_tag)};
}

std::uint64_t fingerprint(const PreviewCacheScopeKey& key) {
  core::SipHasher13 h;
  h.write_str("quorble-preview-project-scope-v3");
  h.write_u64(key.project_path_hash);
  h.write_u64(key.active_composition ? 1 : 0);
  if (key.active_composition) h.write_u32(*key.active_composition);
  h.write_str(key.render_tag);
  return h.finish() | 1u;
}

}  // namespace quorble::render::preview_cache
