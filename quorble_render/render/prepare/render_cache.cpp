#include "render/prepare/render_cache.h"

#include <utility>

namespace quorble::render {

RenderCache::RenderCache(std::size_t geometry_budget_bytes)
    : geometry_budget_(geometry_budget_bytes) {}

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

void RenderCache::clear_runtime_caches() {
  while (images_.pop_oldest()) {
  }
  clear_geometry();
}

}  // namespace quorble::render
