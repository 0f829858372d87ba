#include "render/cache/texture_cache.h"

#include <algorithm>

#include "render/pool.h"

namespace quorble::render {

namespace {

std::uint64_t estimate(const gpu::Texture& t) {
  const auto s = t.size();
  return texture_byte_estimate(s.width, s.height, t.format(), 1) * s.depth_or_array_layers;
}

void subtract(std::uint64_t& total, std::uint64_t v) { total = total > v ? total - v : 0; }

}  // namespace

TextureCache::TextureCache(std::size_t entries)
    : content_(std::max(entries, kMinEntries)), processed_(std::max(entries, kMinEntries)) {}

std::optional<CachedLayerTexture> TextureCache::get_content_texture(core::EntityId layer,
                                                                    std::uint64_t version) {
  if (auto* e = content_.get({layer, version})) return *e;
  return std::nullopt;
}

std::optional<CachedLayerTexture> TextureCache::get_processed_texture(core::EntityId layer,
                                                                      std::uint64_t effect_hash) {
  if (auto* e = processed_.get({layer, effect_hash})) return *e;
  return std::nullopt;
}

void TextureCache::insert(Map& map, std::uint64_t& bytes, const Key& key, CachedLayerTexture entry) {
  entry.bytes = estimate(entry.texture);
  const std::uint64_t added = entry.bytes;
  for (const auto& gone : map.insert(key, std::move(entry))) subtract(bytes, gone.bytes);
  bytes += added;
}

void TextureCache::evict(Map& map, std::uint64_t& bytes, std::uint64_t limit) {
  while (bytes > limit / 2 && !map.empty()) subtract(bytes, map.pop_oldest()->bytes);
}

void TextureCache::insert_content_texture(core::EntityId layer, std::uint64_t version,
                                          gpu::Texture texture, gpu::TextureView view,
                                          const Bounds& bounds) {
  insert(content_, content_bytes_, {layer, version}, {std::move(texture), std::move(view), bounds, 0});
  evict_content_if_needed();
}

void TextureCache::insert_processed_texture(core::EntityId layer, std::uint64_t effect_hash,
                                            gpu::Texture texture, gpu::TextureView view,
                                            const Bounds& bounds) {
  insert(processed_, processed_bytes_, {layer, effect_hash}, {std::move(texture), std::move(view), bounds, 0});
  evict_processed_if_needed();
}

void TextureCache::evict_content_if_needed() { evict(content_, content_bytes_, max_bytes_); }
void TextureCache::evict_processed_if_needed() { evict(processed_, processed_bytes_, max_bytes_); }

void TextureCache::resize(std::size_t entries) {
  const std::size_t c = std::max<std::size_t>(entries, 1);
  for (auto [map, bytes] : {std::pair{&content_, &content_bytes_}, std::pair{&processed_, &processed_bytes_}}) {
    if (map->capacity() == c) continue;
    for (const auto& gone : map->set_capacity(c)) subtract(*bytes, gone.bytes);
  }
}

void TextureCache::clear() {
  content_.clear();
  processed_.clear();
  content_bytes_ = 0;
  processed_bytes_ = 0;
}

void TextureCache::set_max_bytes(std::uint64_t bytes) {
  max_bytes_ = bytes;
  evict_content_if_needed();
  evict_processed_if_needed();
}

}  // namespace quorble::render
