#include "render/prepare/render_cache.h"

#include <utility>

namespace quorble::render {

RenderCache::RenderCache(std::size_t geometry_capacity)
    : geometry_capacity_(geometry_capacity == 0 ? 1 : geometry_capacity) {}

std::optional<CachedGeometry> RenderCache::get_geometry(std::uint64_t key) {
  const auto it = geometry_index_.find(key);
  if (it == geometry_index_.end()) return std::nullopt;
  geometry_lru_.splice(geometry_lru_.begin(), geometry_lru_, it->second);
  return it->second->geometry;
}

void RenderCache::insert_geometry(std::uint64_t key, const CachedGeometry& geometry) {
  if (const auto it = geometry_index_.find(key); it != geometry_index_.end()) {
    it->second->geometry = geometry;
    geometry_lru_.splice(geometry_lru_.begin(), geometry_lru_, it->second);
    return;
  }
  if (geometry_index_.size() >= geometry_capacity_) {
    geometry_index_.erase(geometry_lru_.back().key);
    geometry_lru_.pop_back();
  }
  geometry_lru_.push_front(GeometrySlot{key, geometry});
  geometry_index_.emplace(key, geometry_lru_.begin());
}

void RenderCache::clear_geometry() {
  geometry_index_.clear();
  geometry_lru_.clear();
}

std::optional<CachedImage> RenderCache::get_image(std::string_view key) const {
  const auto it = images_.find(key);
  if (it == images_.end()) return std::nullopt;
  return it->second;
}

void RenderCache::insert_image(std::string key, CachedImage image) {
  images_.insert_or_assign(std::move(key), std::move(image));
}

bool RenderCache::remove_image(std::string_view key) {
  const auto it = images_.find(key);
  if (it == images_.end()) return false;
  images_.erase(it);
  return true;
}

}  // namespace quorble::render
