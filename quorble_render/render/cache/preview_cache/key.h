#pragma once

// The scope a preview frame was rendered in: which project file, which
// composition and which version of the render configuration. Its fingerprint
// is stamped on every cached frame and stored in the disk index, so it must
// be the same on every run and machine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorble::render::preview_cache {

struct PreviewCacheScopeKey {
  std::uint64_t project_path_hash = 0;
  std::optional<std::uint32_t> active_composition;
  std::string render_tag;

  // No path means an unsaved project; all unsaved projects share one hash.
  static PreviewCacheScopeKey from_project_path(std::optional<std::string_view> project_path,
                                                std::optional<std::uint32_t> active_composition,
                                                std::string_view render_tag);
};

// Never 0: the lowest bit is always set, so 0 means "no scope yet".
std::uint64_t fingerprint(const PreviewCacheScopeKey& key);

}  // namespace quorble::render::preview_cache
