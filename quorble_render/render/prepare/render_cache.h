#pragma once

// The renderer's caches that preparations reach through their context: the
// tessellated geometry (an LRU keyed by geometry hash, held within a byte
// budget), the decoded images
// and video frames (by texture key text) and the font file bytes text
// layout reads. One renderer, one thread: nothing here locks, and the
// prerender worker owns a renderer (and so a cache) of its own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <array>
#include <list>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/text/font_file.h"
#include "render/cache/lru_map.h"
#include "render/cache/texture_cache.h"
#include "render/geometry/geometry_generator.h"
#include "render/gpu/gpu.h"

namespace quorble::render {

namespace preview_cache {
class PreviewCache;
}  // namespace preview_cache

// What the cache statistics panel shows: entry counts and byte totals of
// every render cache and the preview cache's tiers, read without changing
// anything.
struct RenderCacheStats {
  // Milliseconds since the Unix epoch; 0 when the clock reads earlier.
  unsigned __int128 captured_at_ms = 0;
  std::uint64_t geometry_entries = 0;
  std::uint64_t content_textures = 0;
  std::uint64_t processed_textures = 0;
  std::uint64_t image_textures = 0;
  std::uint64_t content_bytes = 0;
  std::uint64_t processed_bytes = 0;
  std::uint64_t preview_gpu_bytes = 0;
  std::uint64_t gpu_bytes_in_use = 0;
  std::uint64_t texture_cache_limit = 0;
  std::uint64_t preview_gpu_frames = 0;
  std::uint64_t preview_ram_used = 0;
  std::uint64_t preview_ram_budget = 0;
  std::uint64_t preview_disk_indexed_frames = 0;
  std::uint64_t preview_disk_used = 0;
  std::uint64_t preview_disk_budget = 0;
  std::uint64_t preview_gpu_hits = 0;
  std::uint64_t preview_ram_hits = 0;
  std::uint64_t preview_disk_hits = 0;
  std::uint64_t preview_total_hits = 0;
  std::uint64_t preview_misses = 0;
  std::uint64_t preview_evictions = 0;
  // queued, dropped, failed, abandoned
  std::array<std::uint64_t, 4> worker_metrics{};
  std::uint32_t preview_gpu_capacity = 0;
  bool preview_memory_pressure = false;
  bool workers_flag = false;
};

// Fill and stroke meshes of one shape, each index list relative to its own
// vertex list.
using CachedGeometry = geometry::TessellationResult;

// A decoded image or video frame ready to sample. The size is the
// texture's, recorded when it is stored so preparations read it without a
// GPU call.
struct CachedImage {
  gpu::Texture texture;
  gpu::BindGroup bind_group;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class RenderCache {
 public:
  // The geometry cache is bounded by bytes, not by entries: a static text
  // keeps one small mesh per glyph copy, and an entry count would evict a
  // long text's own glyphs while it re-prepares them (every lookup a miss).
  // 64 MiB holds tens of thousands of glyph meshes.
  static constexpr std::size_t kGeometryBudgetBytes = std::size_t{64} << 20;

  explicit RenderCache(std::size_t geometry_budget_bytes = kGeometryBudgetBytes,
                       std::size_t texture_entries = 1024);
  // The renderer's caches with `texture_entries` for the texture cache.
  static RenderCache with_capacity(std::size_t texture_entries);
  RenderCache(RenderCache&&) noexcept;
  RenderCache& operator=(RenderCache&&) noexcept;
  ~RenderCache();

  // Layer contents and effect results by version (byte-limited).
  TextureCache texture_cache;

  // ---- preview frames ---------------------------------------------------------
  // The preview frame cache (100,000 frames per tier at most). It is made on
  // first use: its workers and disk folder cost nothing for a renderer that
  // never previews. `adopt_preview_cache` installs one made elsewhere (a
  // test's folder); `shared_preview_cache` hands it to the frame renderer,
  // so frames and the renderer's questions reach the same cache.
  preview_cache::PreviewCache& preview_cache();
  std::shared_ptr<preview_cache::PreviewCache> shared_preview_cache();
  preview_cache::PreviewCache* preview_cache_if_made() { return preview_.get(); }
  const preview_cache::PreviewCache* preview_cache_if_made() const { return preview_.get(); }
  void adopt_preview_cache(std::shared_ptr<preview_cache::PreviewCache> cache);
  static constexpr std::size_t kPreviewFrames = 100000;

  // Empties the texture cache, the images and the geometry, then the
  // preview cache's GPU and RAM tiers; its disk tier stays.
  void clear_runtime_caches_preserve_preview_disk();
  RenderCacheStats stats() const;

  // ---- geometry (LRU within a byte budget) -----------------------------------
  // A copy of the entry, which becomes the most recently used; none on a
  // miss.
  std::optional<CachedGeometry> get_geometry(std::uint64_t key);
  // Stores a copy as the most recently used entry, replacing one with the
  // same key, then evicts least recently used entries until the cache is
  // within its budget again. An entry larger than the whole budget is not
  // kept.
  void insert_geometry(std::uint64_t key, const CachedGeometry& geometry);
  std::size_t geometry_size() const { return geometry_index_.size(); }
  std::size_t geometry_bytes() const { return geometry_bytes_; }
  std::size_t geometry_budget_bytes() const { return geometry_budget_; }
  void clear_geometry();
  // What one entry counts against the budget: its four lists plus the
  // bookkeeping of a slot.
  static std::size_t geometry_entry_bytes(const CachedGeometry& geometry);

  // ---- images and video frames (LRU, kImageCapacity entries) ------------------
  // Video frames pass through one after another; only what the current
  // frames need stays, and the oldest texture is released first.
  static constexpr std::size_t kImageCapacity = 128;
  // A lookup only (loading is the renderer's); a hit becomes the most
  // recently used entry.
  std::optional<CachedImage> get_image(std::string_view key);
  void insert_image(std::string key, CachedImage image);
  bool remove_image(std::string_view key);
  std::size_t image_count() const { return images_.size(); }


  // ---- font files -------------------------------------------------------------
  // File path (without "?index=") to its bytes; text layout reads and
  // extends it, so each file is read once per renderer.
  using FontCache = core::text::FontCache;
  FontCache& fonts() { return fonts_; }
  const FontCache& fonts() const { return fonts_; }

 private:
  struct GeometrySlot {
    std::uint64_t key;
    CachedGeometry geometry;
    std::size_t bytes;
  };
  void evict_geometry_over_budget();

  std::size_t geometry_budget_;
  std::size_t geometry_bytes_ = 0;
  // Most recently used first. The index is only looked up, never iterated.
  std::list<GeometrySlot> geometry_lru_;
  std::unordered_map<std::uint64_t, std::list<GeometrySlot>::iterator> geometry_index_;

  LruMap<std::string, CachedImage> images_{kImageCapacity};
  FontCache fonts_;
  std::shared_ptr<preview_cache::PreviewCache> preview_;
};

}  // namespace quorble::render
