// The layer texture cache: byte estimates, half-limit eviction per kind,
// replacement, capacity, and read-back of a cached content texture.
#include "render/cache/lru_map.h"
#include "render/cache/texture_cache.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

class TextureCacheTest : public RendererTest {
 protected:
  gpu::Texture make(std::uint32_t w, std::uint32_t h, gpu::TextureFormat f = gpu::TextureFormat::Rgba8Unorm) {
    auto t = context->device.create_texture({.label = "Cached", .size = {w, h, 1}, .format = f,
                                             .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopySrc |
                                                      gpu::TextureUsage::CopyDst});
    EXPECT_TRUE(t) << t.error().message;
    return *t;
  }
  void put(TextureCache& cache, std::uint32_t index, std::uint32_t w, std::uint32_t h, bool processed = false) {
    auto t = make(w, h);
    auto v = view_of(t);
    if (processed)
      cache.insert_processed_texture(core::EntityId(index, 1), 1, t, v, {});
    else
      cache.insert_content_texture(core::EntityId(index, 1), 1, t, v, {});
  }
};

TEST_F(TextureCacheTest, EstimatesByFormat) {
  TextureCache cache;
  auto t = make(1920, 1080);
  cache.insert_content_texture(core::EntityId(1, 1), 1, t, view_of(t), {});
  EXPECT_EQ(cache.content_bytes(), 8294400u);
  auto f = make(1920, 1080, gpu::TextureFormat::Rgba16Float);
  cache.insert_content_texture(core::EntityId(2, 1), 1, f, view_of(f), {});
  EXPECT_EQ(cache.content_bytes(), 8294400u + 16588800u);
}

TEST_F(TextureCacheTest, EachKindKeepsToHalfTheLimit) {
  TextureCache cache;
  cache.set_max_bytes(100000000);
  put(cache, 100, 1000, 1000, true);  // 4 MB processed, untouched below
  for (std::uint32_t i = 0; i < 15; ++i) put(cache, i, 1000, 1000);  // 4 MB each
  EXPECT_LE(cache.content_bytes(), 50000000u);
  EXPECT_EQ(cache.content_count(), 12u);
  EXPECT_FALSE(cache.get_content_texture(core::EntityId(0, 1), 1));
  EXPECT_TRUE(cache.get_content_texture(core::EntityId(14, 1), 1));
  EXPECT_EQ(cache.processed_count(), 1u);
  // Replacing a key keeps the counter equal to the entries' sum.
  put(cache, 14, 500, 500);
  EXPECT_EQ(cache.content_bytes(), 11u * 4000000u + 1000000u);
  // Larger than half the limit: inserted, then evicted at once.
  TextureCache small;
  small.set_max_bytes(1000000);
  put(small, 1, 1000, 1000);
  EXPECT_EQ(small.content_count(), 0u);
  EXPECT_EQ(small.content_bytes(), 0u);
}

TEST_F(TextureCacheTest, ResizeAndClear) {
  TextureCache cache;
  EXPECT_EQ(cache.capacity(), 10000u);
  for (std::uint32_t i = 0; i < 5; ++i) put(cache, i, 10, 10);
  cache.resize(3);
  EXPECT_EQ(cache.content_count(), 3u);
  EXPECT_EQ(cache.content_bytes(), 1200u);
  cache.clear();
  EXPECT_EQ(cache.content_count(), 0u);
  EXPECT_EQ(cache.content_bytes(), 0u);
}

TEST_F(TextureCacheTest, CapturesACachedContentTextureOrNothing) {
  const auto t = texture_of(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  renderer->render_cache.texture_cache.insert_content_texture(core::EntityId(3, 1), 9, t, view_of(t), {});
  const auto captured = renderer->capture_cached_layer_content(core::EntityId(3, 1), 9);
  ASSERT_TRUE(captured.has_value());
  ASSERT_TRUE(*captured) << captured->error();
  EXPECT_EQ((*captured)->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(renderer->capture_cached_layer_content(core::EntityId(3, 1), 10).has_value());
}

TEST(LruMap, ForgetsTheLeastRecentlyUsed) {
  LruMap<int, int> map(2);
  map.insert(1, 10);
  map.insert(2, 20);
  ASSERT_NE(map.get(1), nullptr);  // 1 becomes the most recent
  const auto gone = map.insert(3, 30);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0], 20);
  EXPECT_EQ(map.get(2), nullptr);
  EXPECT_EQ(*map.get(1), 10);
}

}  // namespace
}  // namespace quorble::render::testing
