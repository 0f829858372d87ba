#include "render/prepare/render_cache.h"

#include <chrono>
#include <utility>

#include "render/cache/preview_cache/preview_cache.h"
#include "render/pool.h"

namespace quorble::render {

RenderCache::RenderCache(std::size_t geometry_budget_bytes, std::size_t texture_entries)
    : texture_cache(texture_entries), geometry_budget_(geometry_budget_bytes) {}

RenderCache RenderCache::with_capacity(std::size_t texture_entries) {
  return RenderCache(kGeometryBudgetBytes, texture_entries);
}

RenderCache::RenderCache(RenderCache&&) noexcept = default;
RenderCache& RenderCache::operator=(RenderCache&&) noexcept = default;
RenderCache::~RenderCache() = default;

preview_cache::PreviewCache& RenderCache::preview_cache() {
  if (!preview_) preview_ = preview_cache::PreviewCache::create(kPreviewFrames);
  return *preview_;
}

std::shared_ptr<preview_cache::PreviewCache> RenderCache::shared_preview_cache() {
  (void)preview_cache();
  return preview_;
}

void RenderCache::adopt_preview_cache(std::shared_ptr<preview_cache::PreviewCache> cache) {
  preview_ = std::move(cache);
}

std::size_t RenderCache::geometry_entry_bytes(const CachedGeometry& g) {
  // A list node, a hash-map node and the slot itself: an estimate, so that
  // many empty meshes still count.
  constexpr std::size_t kSlotOverhead = sizeof(GeometrySlot) + 64;
  return kSlotOverhead + (g.fill_vertices.size() + g.stroke_vertices.size()) * sizeof(Vertex) +
         (g.fill_indices.size() + g.stroke_indices.size()) * sizeof(std::uint32_t);
}

std::optional<CachedGeometry> RenderCache::get_geometry(std::uint64_t key) {
  const auto it = geometry_index_.find(key);
  if (it == geometry_index_.end()) return std::nullopt;
  geometry_lru_.splice(geometry_lru_.begin(), geometry_lru_, it->second);
  return it->second->geometry;
}

void RenderCache::insert_geometry(std::uint64_t key, const CachedGeometry& geometry) {
  const std::size_t bytes = geometry_entry_bytes(geometry);
  const auto it = geometry_index_.find(key);
  if (bytes > geometry_budget_) {
    // Keeping it would evict everything else; an older entry under the same
    // key is stale now.
    if (it != geometry_index_.end()) {
      geometry_bytes_ -= it->second->bytes;
      geometry_lru_.erase(it->second);
      geometry_index_.erase(it);
    }
    return;
  }
  if (it != geometry_index_.end()) {
    geometry_bytes_ = geometry_bytes_ - it->second->bytes + bytes;
    it->second->geometry = geometry;
    it->second->bytes = bytes;
    geometry_lru_.splice(geometry_lru_.begin(), geometry_lru_, it->second);
  } else {
    geometry_lru_.push_front(GeometrySlot{key, geometry, bytes});
    geometry_index_.emplace(key, geometry_lru_.begin());
    geometry_bytes_ += bytes;
  }
  evict_geometry_over_budget();
}

void RenderCache::evict_geometry_over_budget() {
  // The newest entry fits on its own (checked above), so this stops at it.
  while (geometry_bytes_ > geometry_budget_ && !geometry_lru_.empty()) {
    const GeometrySlot& oldest = geometry_lru_.back();
    geometry_bytes_ -= oldest.bytes;
    geometry_index_.erase(oldest.key);
    geometry_lru_.pop_back();
  }
}

void RenderCache::clear_geometry() {
  geometry_index_.clear();
  geometry_lru_.clear();
  geometry_bytes_ = 0;
}

std::optional<CachedImage> RenderCache::get_image(std::string_view key) {
  // The map's keys are owned strings; a lookup builds one.
  if (CachedImage* hit = images_.get(std::string(key))) return *hit;
  return std::nullopt;
}

void RenderCache::insert_image(std::string key, CachedImage image) {
  // Whatever leaves the map releases its texture with it.
  images_.insert(key, std::move(image));
}

bool RenderCache::remove_image(std::string_view key) {
  return images_.remove(std::string(key)).has_value();
}

void RenderCache::clear_runtime_caches_preserve_preview_disk() {
  texture_cache.clear();
  while (images_.pop_oldest()) {
  }
  clear_geometry();
  if (preview_) preview_->clear_memory();
}

RenderCacheStats RenderCache::stats() const {
  RenderCacheStats s;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  s.captured_at_ms = ms > 0 ? static_cast<unsigned __int128>(ms) : 0;
  s.geometry_entries = geometry_index_.size();
  s.content_textures = texture_cache.content_count();
  s.processed_textures = texture_cache.processed_count();
  s.image_textures = images_.size();
  s.content_bytes = texture_cache.content_bytes();
  s.processed_bytes = texture_cache.processed_bytes();
  s.texture_cache_limit = texture_cache.max_bytes();
  if (const auto* p = preview_.get()) {
    p->l1.for_each([&](const std::uint32_t&, const preview_cache::L1Entry& e) {
      const auto size = e.texture.size();
      s.preview_gpu_bytes += texture_byte_estimate(size.width, size.height, e.texture.format(), 1) *
                             size.depth_or_array_layers;
    });
    s.preview_gpu_frames = p->l1.size();
    s.preview_ram_used = p->ram.used_bytes;
    s.preview_ram_budget = p->l2_budget_bytes;
    s.preview_disk_indexed_frames = p->disk_entries;
    s.preview_disk_used = p->disk_bytes;
    s.preview_disk_budget = p->disk_budget_bytes;
    s.preview_gpu_hits = p->l1_hits;
    s.preview_ram_hits = p->l2_hits;
    s.preview_disk_hits = p->disk_hits;
    s.preview_total_hits = p->l1_hits + p->l2_hits + p->disk_hits;
    s.preview_misses = p->misses;
    s.preview_evictions = p->evictions;
    const auto& m = p->shared->metrics;
    s.worker_metrics = {m.queued.load(std::memory_order_relaxed), m.dropped.load(std::memory_order_relaxed),
                        m.failed.load(std::memory_order_relaxed), m.abandoned.load(std::memory_order_relaxed)};
    s.preview_gpu_capacity = p->l1_limit;
    s.preview_memory_pressure = p->memory_pressure != 0;
    s.workers_flag = p->shared->running.load(std::memory_order_acquire);
  }
  s.gpu_bytes_in_use = s.content_bytes + s.processed_bytes + s.preview_gpu_bytes;
  return s;
}

}  // namespace quorble::render
