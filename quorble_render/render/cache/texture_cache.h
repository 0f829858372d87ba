#pragma once

// Rendered layer contents (per layer version) and effect stack results (per
// effect hash), kept under a byte limit derived from the user's VRAM
// setting. Each kind may hold half the limit, so a burst of one kind never
// evicts all of the other. Keys carry the versions of their inputs, so no
// entry is ever invalidated: old ones age out.

#include <cstdint>
#include <optional>
#include <utility>

#include "core/types/entity.h"
#include "render/cache/lru_map.h"
#include "render/gpu/gpu.h"
#include "render/prepare/render_data.h"

namespace quorble::render {

struct CachedLayerTexture {
  gpu::Texture texture;
  gpu::TextureView view;
  Bounds bounds{};
  std::uint64_t bytes = 0;
};

class TextureCache {
 public:
  static constexpr std::uint64_t kDefaultMaxBytes = 4294967296ull;  // 4 GiB
  static constexpr std::size_t kMinEntries = 10000;

  explicit TextureCache(std::size_t entries = 1024);

  std::optional<CachedLayerTexture> get_content_texture(core::EntityId layer, std::uint64_t version);
  std::optional<CachedLayerTexture> get_processed_texture(core::EntityId layer, std::uint64_t effect_hash);
  void insert_content_texture(core::EntityId layer, std::uint64_t version, gpu::Texture texture,
                              gpu::TextureView view, const Bounds& bounds);
  void insert_processed_texture(core::EntityId layer, std::uint64_t effect_hash, gpu::Texture texture,
                                gpu::TextureView view, const Bounds& bounds);
  void evict_content_if_needed();
  void evict_processed_if_needed();
  void resize(std::size_t entries);
  void clear();
  // Lowering the limit evicts at once; raising it evicts nothing.
  void set_max_bytes(std::uint64_t bytes);

  std::uint64_t content_bytes() const { return content_bytes_; }
  std::uint64_t processed_bytes() const { return processed_bytes_; }
  std::uint64_t max_bytes() const { return max_bytes_; }
  std::size_t content_count() const { return content_.size(); }
  std::size_t processed_count() const { return processed_.size(); }
  std::size_t capacity() const { return content_.capacity(); }

 private:
  using Key = std::pair<core::EntityId, std::uint64_t>;
  using Map = LruMap<Key, CachedLayerTexture>;
  static void insert(Map& map, std::uint64_t& bytes, const Key& key, CachedLayerTexture entry);
  static void evict(Map& map, std::uint64_t& bytes, std::uint64_t limit);

  std::uint64_t content_bytes_ = 0;
  std::uint64_t processed_bytes_ = 0;
  std::uint64_t max_bytes_ = kDefaultMaxBytes;
  Map content_;
  Map processed_;
};

}  // namespace quorble::render
