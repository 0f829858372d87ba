// The renderer's own caches as one whole: the statistics snapshot, the
// runtime clear that keeps only the preview cache's disk tier, and the
// preview-cache questions the shell asks through the renderer.
#include <filesystem>

#include "render/cache/preview_cache/preview_cache.h"
#include "render_fixture.h"

namespace quorble::render::testing {
namespace {

namespace fs = std::filesystem;

class RenderCacheStateTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    std::string templ = (fs::temp_directory_path() / "render-cache-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    folder = templ;
    renderer->render_cache.adopt_preview_cache(
        std::make_unique<preview_cache::PreviewCache>(100, folder / "v2", 2));
  }
  void TearDown() override {
    RendererTest::TearDown();
    fs::remove_all(folder);
  }
  preview_cache::PreviewCache& preview() { return renderer->render_cache.preview_cache(); }

  static preview_cache::L2Entry ram_frame(std::uint32_t frame, std::uint64_t hash) {
    preview_cache::L2Entry e;
    e.data.assign(4 * 4 * 4, std::uint8_t(frame));
    e.byte_size = e.data.size();
    e.frame_idx = frame;
    e.world_hash = hash;
    e.width = 4;
    e.height = 4;
    return e;
  }

  fs::path folder;
};

TEST_F(RenderCacheStateTest, StatsCountEveryCacheAndTheClearKeepsOnlyTheDiskTier) {
  auto& cache = renderer->render_cache;
  const auto content = texture_of(8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 9));
  const auto processed = texture_of(2, 2, std::vector<std::uint8_t>(2 * 2 * 4, 9));
  cache.texture_cache.insert_content_texture(core::EntityId(1, 1), 5, content, view_of(content), {});
  cache.texture_cache.insert_processed_texture(core::EntityId(1, 1), 6, processed, view_of(processed), {});
  cache.insert_image("image:v2:1:1:0", CachedImage{content, {}, 8, 4});
  CachedGeometry mesh;
  mesh.fill_indices = {0, 1, 2};
  cache.insert_geometry(42, mesh);
  renderer->layer_render_data.insert({core::EntityId(1, 1), 5}, RenderData{});
  // Frame history, measured bounds and nested compositions hold textures
  // or results made before the clear; the frame pipeline's working lists
  // hold only allocations.
  const auto key = std::pair{1u, core::EntityId(2, 1)};
  renderer->frame_history.histories[7].push_back(FrameEntry{content, view_of(content), 0.5, 3});
  renderer->precomp_textures[key] = PrecompTexture{content, view_of(content), 11, 8, 4, {}};
  renderer->precomp_layer_sets[key] = PrecompLayerSet{EvaluatedLayerSet{{core::EntityId(3, 1)}, {}, {}}, 11};
  renderer->visual_bounds.frames.insert(FrameKey{1}, MeasuredFrame{});
  renderer->visual_bounds.frame_layers[core::EntityId(3, 1)] = LayerVisualBounds{};
  renderer->frame_scratch.visible_order.reserve(64);
  renderer->node_outputs.reserve(64);
  const auto node_buckets = renderer->node_outputs.bucket_count();
  // One frame goes to disk through the demotion forwarder, one stays in RAM.
  preview().insert_ram_entry(ram_frame(3, 0x33));
  renderer->demote_all_preview_runtime_frames_to_disk();
  preview().insert_ram_entry(ram_frame(4, 0x44));

  const RenderCacheStats before = cache.stats();
  EXPECT_GT(before.captured_at_ms, 0u);
  EXPECT_EQ(before.geometry_entries, 1u);
  EXPECT_EQ(before.content_textures, 1u);
  EXPECT_EQ(before.processed_textures, 1u);
  EXPECT_EQ(before.image_textures, 1u);
  EXPECT_EQ(before.content_bytes, 8u * 4u * 4u);
  EXPECT_EQ(before.processed_bytes, 2u * 2u * 4u);
  EXPECT_EQ(before.gpu_bytes_in_use, 8u * 4u * 4u + 2u * 2u * 4u);
  EXPECT_EQ(before.texture_cache_limit, TextureCache::kDefaultMaxBytes);
  EXPECT_EQ(before.preview_disk_indexed_frames, 1u);
  EXPECT_GT(before.preview_ram_used, 0u);
  EXPECT_TRUE(before.workers_flag);

  renderer->clear_runtime_caches_preserve_preview_disk();
  const RenderCacheStats after = cache.stats();
  EXPECT_EQ(after.geometry_entries, 0u);
  EXPECT_EQ(after.content_textures, 0u);
  EXPECT_EQ(after.processed_textures, 0u);
  EXPECT_EQ(after.image_textures, 0u);
  EXPECT_EQ(after.content_bytes, 0u);
  EXPECT_EQ(after.processed_bytes, 0u);
  EXPECT_EQ(after.preview_ram_used, 0u);
  EXPECT_TRUE(renderer->layer_render_data.empty());
  EXPECT_TRUE(renderer->frame_history.histories.empty());
  EXPECT_TRUE(renderer->precomp_textures.empty());
  EXPECT_TRUE(renderer->precomp_layer_sets.empty());
  EXPECT_TRUE(renderer->visual_bounds.frames.empty());
  EXPECT_TRUE(renderer->visual_bounds.frame_layers.empty());
  EXPECT_GE(renderer->frame_scratch.visible_order.capacity(), 64u);
  EXPECT_EQ(renderer->node_outputs.bucket_count(), node_buckets);
  EXPECT_TRUE(renderer->has_preview_cached_frame(3, 0x33));
  EXPECT_FALSE(renderer->has_preview_cached_frame(4, 0x44));
}

TEST_F(RenderCacheStateTest, ImageMapForgetsTheLeastRecentlyUsedPast128) {
  auto& cache = renderer->render_cache;
  const auto texture = texture_of(1, 1, {0, 0, 0, 255});
  const auto key = [](int i) { return "image:v2:" + std::to_string(i) + ":1:0"; };
  for (int i = 0; i < 128; ++i) cache.insert_image(key(i), CachedImage{texture, {}, 1, 1});
  ASSERT_TRUE(cache.get_image(key(1)));  // now the most recently used
  cache.insert_image(key(128), CachedImage{texture, {}, 1, 1});
  cache.insert_image(key(129), CachedImage{texture, {}, 1, 1});
  EXPECT_EQ(cache.stats().image_textures, 128u);
  EXPECT_FALSE(cache.get_image(key(0)));
  EXPECT_FALSE(cache.get_image(key(2)));
  EXPECT_TRUE(cache.get_image(key(1)));
  EXPECT_TRUE(cache.get_image(key(129)));
}

TEST_F(RenderCacheStateTest, RamTierKeepsAMarginBeforeNewWork) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  struct Case {
    std::uint64_t used, budget;
    bool room;
  };
  for (const Case c : {Case{60 * MiB, 100 * MiB, true}, Case{68 * MiB, 100 * MiB, false},
                       Case{UINT64_MAX - 1, UINT64_MAX, false}, Case{0, 32 * MiB, false}}) {
    preview().ram.used_bytes = c.used;
    preview().l2_budget_bytes = c.budget;
    EXPECT_EQ(renderer->preview_l2_has_capacity(), c.room) << c.used << " of " << c.budget;
  }
  preview().ram.used_bytes = 0;
}

TEST_F(RenderCacheStateTest, SmallestPreloadInFlight) {
  EXPECT_EQ(renderer->preview_disk_preload_min_inflight_frame(), std::nullopt);
  EXPECT_EQ(renderer->preview_disk_preload_inflight_count(), 0u);
  preview().pending_restores = {{9, 1}, {4, 7}, {12, 2}};
  EXPECT_EQ(renderer->preview_disk_preload_min_inflight_frame(), 4u);
  EXPECT_EQ(renderer->preview_disk_preload_inflight_count(), 3u);
  preview().pending_restores.clear();
}

}  // namespace
}  // namespace quorble::render::testing
