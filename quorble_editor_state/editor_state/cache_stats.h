#pragma once

// A copy of the render caches' figures that the preferences dialog shows,
// refreshed by the shell while it renders. Byte figures are bytes.

#include <cstdint>

namespace quorble::editor_state {

struct CacheStatsSnapshot {
  std::uint64_t content_textures = 0;
  std::uint64_t processed_textures = 0;
  std::uint64_t bind_groups = 0;
  std::uint64_t geometry = 0;
  std::uint64_t images = 0;
  std::uint64_t content_bytes = 0;
  std::uint64_t processed_bytes = 0;
  // The layer (texture) cache's budget.
  std::uint64_t layer_cache_budget = 0;
  // The preview cache's GPU and RAM tiers; their sum is its memory in use.
  std::uint64_t preview_gpu_bytes = 0;
  std::uint64_t preview_ram_bytes = 0;
  std::uint64_t preview_cache_budget = 0;
  std::uint64_t disk_entries = 0;
  std::uint64_t disk_bytes = 0;
  std::uint64_t disk_limit = 0;
  std::uint64_t preview_hits = 0;
  std::uint64_t preview_misses = 0;

  bool operator==(const CacheStatsSnapshot&) const = default;
};

}  // namespace quorble::editor_state
