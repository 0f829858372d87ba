#pragma once

// The renderer's three-tier preview frame cache: finished frame textures on
// the GPU, compressed frames in RAM and checksummed frame files on disk that
// survive restarts. A frame is identified by its index and accepted only when
// its world hash (the renderer's version hash of its content) matches. Lookups
// degrade tier by tier to a miss; problems go to the log, never to callers.
//
// The cache is confined to its owning (main) thread; only the result lists,
// the generation counters and the pause flag are shared with the workers.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "render/cache/lru_map.h"
#include "render/cache/preview_cache/entry.h"
#include "render/cache/preview_cache/index.h"
#include "render/cache/preview_cache/workers.h"
#include "render/gpu/gpu.h"

namespace quorble::render::preview_cache {

struct L1Entry {
  gpu::Texture texture;
  gpu::TextureView view;
  std::uint64_t world_hash = 0;
  std::uint64_t scope_hash = 0;
};

struct RamFrameStore {
  explicit RamFrameStore(std::size_t capacity) : map(capacity) {}
  LruMap<std::uint32_t, L2Entry> map;
  std::uint64_t used_bytes = 0;
};

struct PendingEviction {
  gpu::Buffer buffer;
  std::shared_ptr<std::atomic<std::uint8_t>> map_state;  // 0 idle, 1 requested, 2 mapped, 3 failed
  std::uint64_t world_hash = 0;
  std::uint64_t scope_hash = 0;
  std::uint32_t frame_idx = 0;
  std::uint32_t padded_bytes_per_row = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  std::uint64_t staging_bytes() const { return std::uint64_t{padded_bytes_per_row} * height; }
};

struct LookupGpu {
  gpu::Texture texture;
  gpu::TextureView view;
};
struct LookupBc1 {
  gpu::Texture texture;
  gpu::TextureView view;
};
struct LookupUploaded {};
struct LookupMiss {};
using PreviewCacheLookup = std::variant<LookupGpu, LookupBc1, LookupUploaded, LookupMiss>;

// Milliseconds per lookup phase.
struct PreviewCacheTimings {
  double l1_probe = 0, l2_probe = 0, ram_clone = 0, decode_cpu = 0, disk_read = 0, disk_touch = 0,
         ram_insert = 0, gpu_upload = 0;
};

using FramePair = std::pair<std::uint32_t, std::uint64_t>;

inline constexpr std::uint64_t kMiB = 1024ull * 1024ull;
inline constexpr std::uint64_t kRamHeadroom = 32 * kMiB;
inline constexpr std::uint64_t kStagingByteLimit = 128 * kMiB;

// Uploads width x height RGBA8 pixels into a texture of exactly that size.
bool write_raw_frame_to_texture(const gpu::Queue& queue, const gpu::Texture& target,
                                std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t height);

class PreviewCache {
 public:
  // In the per-user cache folder; without one the disk tier stays off.
  static std::unique_ptr<PreviewCache> create(std::size_t lru_capacity);
  // Over the given folder (none: no disk tier). `processors` sizes the
  // worker pool.
  PreviewCache(std::size_t lru_capacity, std::optional<std::filesystem::path> disk_root,
               unsigned processors = std::thread::hardware_concurrency());
  ~PreviewCache();
  PreviewCache(const PreviewCache&) = delete;
  PreviewCache& operator=(const PreviewCache&) = delete;

  // --- GPU tier, lookup, insertion
  void insert_frame(const gpu::Device& device, gpu::CommandEncoder& encoder, std::uint32_t frame_idx,
                    std::uint64_t world_hash, gpu::Texture texture, gpu::TextureView view);
  std::pair<PreviewCacheLookup, PreviewCacheTimings> get_frame_into_with_timings(
      const gpu::Device& device, const gpu::Queue& queue, std::uint32_t frame_idx, std::uint64_t world_hash,
      const gpu::Texture& target);
  bool has_frame(std::uint32_t frame_idx, std::uint64_t world_hash) const;
  bool has_frame_index(std::uint32_t frame_idx) const;
  std::optional<Bytes> try_queue_background_raw_frame(std::uint32_t frame_idx, std::uint64_t world_hash,
                                                      std::uint32_t width, std::uint32_t height,
                                                      gpu::TextureFormat format, Bytes data);
  bool has_pending_background_work();
  std::set<std::uint32_t> get_gpu_cached_frames() const;
  std::set<std::uint32_t> get_ram_cached_frames() const;
  std::set<std::uint32_t> get_gpu_cached_frames_matching(const std::map<std::uint32_t, std::uint64_t>& expected) const;
  std::set<std::uint32_t> get_ram_cached_frames_matching(const std::map<std::uint32_t, std::uint64_t>& expected) const;

  // --- scope
  void set_scope_hash(std::uint64_t hash);

  // --- RAM tier
  void discard_invalid_l2_entry(std::uint32_t frame_idx, std::uint64_t world_hash, std::uint32_t width,
                                std::uint32_t height, std::uint64_t data_len);
  // Puts a finished entry into the RAM tier (accounting for whatever it
  // displaces) and evicts down to the budget.
  void insert_ram_entry(L2Entry entry);
  std::size_t drain_completed_l2_budget(std::size_t max_items, std::uint32_t time_budget_ns);
  void evict_l2_if_needed();
  std::size_t apply_memory_pressure(std::uint8_t level, std::optional<std::uint32_t> keep);
  void clear_memory();
  void set_ram_cache_enabled(bool enabled);
  bool ram_has_headroom() const;

  // --- staging and read-back
  void stage_l1_to_pending(const gpu::Device& device, gpu::CommandEncoder& encoder, std::uint32_t limit,
                           bool throttled);
  void flush_pending_evictions(const gpu::Device& device, double budget_ms);

  // --- disk tier
  bool disk_has_frame(std::uint32_t frame_idx, std::uint64_t world_hash) const;
  void touch_disk_frame(std::uint32_t frame_idx, std::uint64_t world_hash);
  bool remove_disk_entry(std::uint32_t frame_idx, std::uint64_t world_hash);
  void insert_disk_index_entry(std::uint32_t frame_idx, std::uint64_t world_hash, DiskEntryMeta meta);
  DiskIndexFile disk_index_snapshot() const;
  void evict_disk_if_needed();
  void queue_disk_index_save_if_due();
  bool queue_disk_frame_write_with_background_generation(const L2Entry& entry, bool background,
                                                         std::uint64_t generation);
  std::uint64_t advance_background_disk_write_generation();
  std::size_t drain_completed_disk_writes_budget(std::size_t max_items, std::uint32_t time_budget_ns);
  std::size_t flush_pending_disk_writes_for_persistence(std::chrono::nanoseconds timeout);
  std::set<std::uint32_t> get_disk_cached_frames_for_scope(std::uint64_t scope) const;
  std::set<std::uint32_t> get_disk_cached_frames_matching(const std::map<std::uint32_t, std::uint64_t>& expected);
  std::optional<std::filesystem::path> frame_path(std::uint32_t frame_idx, std::uint64_t world_hash) const;

  // --- preload and demotion
  std::pair<std::size_t, std::size_t> queue_disk_preload_frames(std::span<const FramePair> candidates,
                                                                std::uint32_t width, std::uint32_t height,
                                                                gpu::TextureFormat format, std::size_t max_requests);
  void reset_disk_preload_queue();
  std::size_t demote_all_ram_frames_to_disk();
  std::size_t demote_ram_frames_farther_than(std::uint32_t centre, std::uint32_t distance, std::size_t max_frames);
  std::size_t demote_all_ram_frames_to_disk_sync();

  // At exit, before the workers stop: every GPU frame is staged and read
  // back, pending disk writes finish (1 s at most) and the RAM frames and the
  // index are written to disk on the calling thread.
  void persist_for_exit(const gpu::Device& device);

  // Stops the workers under one shared deadline.
  CacheWorkers::ShutdownResult shutdown_workers(std::chrono::nanoseconds timeout) {
    return workers->shutdown(timeout);
  }

  // Tier state and the owner's settings, read and written directly.
  LruMap<std::uint32_t, L1Entry> l1;
  RamFrameStore ram;
  std::optional<std::filesystem::path> disk_root;
  DiskIndex disk_index;
  std::shared_ptr<SharedCacheState> shared;
  std::unique_ptr<CacheWorkers> workers;
  std::vector<PendingEviction> pending_evictions;
  std::uint64_t pending_eviction_bytes = 0;
  std::set<FramePair> pending_restores;
  std::uint32_t l1_limit = 8;
  std::uint64_t l2_budget_bytes = 16ull * 1024 * kMiB;
  std::uint64_t disk_budget_bytes = 32ull * 1024 * kMiB;
  bool ram_enabled = true;
  std::uint8_t ram_encoding = 0;
  std::uint8_t memory_pressure = 0;
  std::atomic<bool> background_writes_paused{false};
  // Raised by the application while playback, scrubbing or a drag keeps
  // the editor busy; the renderer stores no new frames meanwhile.
  std::atomic<bool> playing_hint{false};
  std::uint64_t scope_hash = 0;
  std::uint64_t l1_hits = 0, l2_hits = 0, disk_hits = 0, misses = 0, evictions = 0;
  std::uint64_t change_counter = 0;
  std::uint64_t disk_bytes = 0, disk_entries = 0;
  bool disk_index_dirty = false;
  std::chrono::steady_clock::time_point last_index_save;
  struct PendingWrite {
    bool background = false;
    std::uint64_t generation = 0;
  };
  std::map<FramePair, PendingWrite> pending_disk_writes;
  std::map<FramePair, std::uint64_t> diag_pending_write_scopes;

 private:
  void bump_change() { ++change_counter; }
  void release_pending_evictions();
  void clear_completed_l2();
  std::optional<CompletedL2Entry> take_completed_l2();
  void handle_readback(PendingEviction& p);
  bool ram_holds(std::uint32_t frame_idx, std::uint64_t world_hash) const;
  std::size_t demote(std::vector<std::uint32_t> frames);
};

}  // namespace quorble::render::preview_cache
