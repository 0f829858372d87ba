// The preview cache's tiers working together: RAM accounting and eviction,
// the disk tier's writes, generations, eviction and index upkeep, preloads,
// demotion, worker shutdown, and GPU lookups with staging and read-back.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "gpu_fixture.h"
#include "render/cache/preview_cache/encoding.h"
#include "render/cache/preview_cache/preview_cache.h"

namespace quorble::render::preview_cache {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path preview_cache_temp_folder() {
  std::string templ = (fs::temp_directory_path() / "pc-cache-XXXXXX").string();
  EXPECT_NE(::mkdtemp(templ.data()), nullptr);
  return fs::path(templ) / "v2";
}

Bytes pattern(std::uint32_t w, std::uint32_t h, std::uint8_t seed) {
  Bytes px(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return px;
}

L2Entry raw(std::uint32_t frame, std::uint64_t hash, std::uint32_t w = 4, std::uint32_t h = 4) {
  L2Entry e;
  e.data = pattern(w, h, static_cast<std::uint8_t>(frame));
  e.byte_size = e.data.size();
  e.frame_idx = frame;
  e.world_hash = hash;
  e.width = w;
  e.height = h;
  return e;
}

template <class Pred>
bool wait_for(Pred pred, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class PreviewCacheTest : public ::testing::Test {
 protected:
  void TearDown() override {
    cache.reset();
    fs::remove_all(root.parent_path());
  }
  fs::path root = preview_cache_temp_folder();
  std::unique_ptr<PreviewCache> cache = std::make_unique<PreviewCache>(100, root, 2);
};

TEST_F(PreviewCacheTest, RamBytesMatchARecountThroughCapacityDrops) {
  cache = std::make_unique<PreviewCache>(4, std::nullopt, 2);
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    L2Entry e = raw(rng() % 10, rng() % 3, 1 + rng() % 8, 1 + rng() % 8);
    cache->insert_ram_entry(std::move(e));
    std::uint64_t recount = 0;
    cache->ram.map.for_each([&](std::uint32_t, const L2Entry& x) { recount += x.byte_size; });
    ASSERT_EQ(cache->ram.used_bytes, recount) << "after insert " << i;
    ASSERT_LE(cache->ram.map.size(), 4u);
  }
}

TEST_F(PreviewCacheTest, DiskEvictionStartsOneByteOverTheBudget) {
  cache->insert_disk_index_entry(1, 1, {100, 30, 0});
  cache->insert_disk_index_entry(2, 2, {100, 10, 0});
  cache->insert_disk_index_entry(3, 3, {100, 20, 0});
  cache->disk_budget_bytes = 300;
  cache->evict_disk_if_needed();
  EXPECT_EQ(cache->disk_entries, 3u);
  cache->disk_budget_bytes = 299;
  cache->evict_disk_if_needed();
  EXPECT_EQ(cache->disk_entries, 2u);
  EXPECT_EQ(cache->disk_bytes, 200u);
  EXPECT_FALSE(cache->disk_index.count(2));
  EXPECT_EQ(cache->evictions, 1u);
  // Removing the only hash of a frame removes the frame.
  cache->insert_disk_index_entry(4, 9, {1, 50, 77});
  EXPECT_EQ(cache->get_disk_cached_frames_for_scope(77), std::set<std::uint32_t>{4});
  EXPECT_TRUE(cache->remove_disk_entry(4, 9));
  EXPECT_TRUE(cache->get_disk_cached_frames_for_scope(77).empty());
  EXPECT_FALSE(cache->disk_index.count(4));
}

TEST_F(PreviewCacheTest, DrainPrefersTheLowestRequestedRestore) {
  cache->pending_restores = {{10, 0xa}, {12, 0xb}};
  auto push = [&](std::uint32_t frame, std::uint64_t hash) {
    CompletedL2Entry r;
    r.entry = raw(frame, hash);
    r.frame_idx = frame;
    r.world_hash = hash;
    r.generation = cache->shared->ram_generation.load();
    std::lock_guard lock(cache->shared->completed_l2.mutex);
    cache->shared->completed_l2.items.push_back(std::move(r));
  };
  push(12, 0xb);
  push(20, 0x1);
  EXPECT_EQ(cache->drain_completed_l2_budget(1, 4294967295u), 1u);
  EXPECT_EQ(cache->get_ram_cached_frames(), std::set<std::uint32_t>{20});
  // Frame 12 waits for frame 10, which has not arrived.
  EXPECT_EQ(cache->drain_completed_l2_budget(16, 4294967295u), 0u);
  push(10, 0xa);
  EXPECT_EQ(cache->drain_completed_l2_budget(1, 4294967295u), 1u);
  EXPECT_TRUE(cache->ram.map.contains(10));
  EXPECT_FALSE(cache->ram.map.contains(12));
  // A stale generation is handled but not inserted.
  CompletedL2Entry stale;
  stale.entry = raw(30, 1);
  stale.frame_idx = 30;
  stale.generation = cache->shared->ram_generation.load() + 5;
  cache->shared->completed_l2.items.push_back(std::move(stale));
  EXPECT_EQ(cache->drain_completed_l2_budget(16, 4294967295u), 2u);
  EXPECT_FALSE(cache->ram.map.contains(30));
}

TEST_F(PreviewCacheTest, MemoryPressureShrinksTheRamTier) {
  constexpr std::uint64_t GiB = 1024ull * 1024 * 1024;
  for (std::uint32_t i = 0; i < 10; ++i) {
    L2Entry e = raw(i, 1);
    e.byte_size = GiB;  // the budget counts byte_size
    cache->insert_ram_entry(std::move(e));
  }
  EXPECT_EQ(cache->ram.used_bytes, 10 * GiB);
  const auto before = cache->change_counter;
  EXPECT_EQ(cache->apply_memory_pressure(0, std::nullopt), 0u);
  EXPECT_EQ(cache->change_counter, before);
  EXPECT_EQ(cache->apply_memory_pressure(1, std::nullopt), 2u);
  EXPECT_EQ(cache->ram.used_bytes, 8 * GiB);
  EXPECT_FALSE(cache->ram.map.contains(0));
  EXPECT_FALSE(cache->ram.map.contains(1));
  cache->apply_memory_pressure(2, 5);
  EXPECT_EQ(cache->get_ram_cached_frames(), std::set<std::uint32_t>{5});
  EXPECT_EQ(cache->memory_pressure, 2);
  // Background frames are refused under pressure.
  EXPECT_TRUE(cache->try_queue_background_raw_frame(1, 1, 2, 2, gpu::TextureFormat::Rgba8Unorm, Bytes(16)));
}

TEST_F(PreviewCacheTest, EvictionKeepsTheFrameWhenTheDiskRefuses) {
  cache = std::make_unique<PreviewCache>(100, std::nullopt, 2);
  cache->insert_ram_entry(raw(1, 1));
  cache->insert_ram_entry(raw(2, 1));
  cache->l2_budget_bytes = 10;
  cache->evict_l2_if_needed();
  EXPECT_EQ(cache->ram.used_bytes, 128u);
  EXPECT_EQ(cache->ram.map.keys_by_recency().front(), 1u);  // least recent moved to the top
  EXPECT_EQ(cache->evictions, 0u);
}

TEST_F(PreviewCacheTest, WrittenFramesAreIndexedAndSurviveARestart) {
  cache->insert_ram_entry(raw(5, 0xabc, 16, 8));
  cache->l2_budget_bytes = 0;
  cache->evict_l2_if_needed();  // hands the frame to the disk writer
  EXPECT_TRUE(cache->ram.map.empty());
  cache->flush_pending_disk_writes_for_persistence(2s);
  ASSERT_TRUE(cache->disk_index.count(5));
  const fs::path file = root / disk_frame_file_name(5, 0xabc);
  auto bytes = read_file_nofollow(file);
  ASSERT_TRUE(bytes);
  auto parsed = parse_disk_frame(*bytes, 16, 8);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(read_disk_frame_pixels(*parsed), pattern(16, 8, 5));
  // A RAM frame at exit goes to disk synchronously, with the index.
  cache->l2_budget_bytes = 1ull << 40;
  cache->insert_ram_entry(raw(6, 0xdef, 16, 8));
  EXPECT_EQ(cache->demote_all_ram_frames_to_disk_sync(), 1u);
  EXPECT_FALSE(cache->disk_index_dirty);
  cache.reset();
  cache = std::make_unique<PreviewCache>(100, root, 2);
  EXPECT_TRUE(cache->disk_has_frame(5, 0xabc));
  EXPECT_TRUE(cache->disk_has_frame(6, 0xdef));
  EXPECT_EQ(cache->disk_entries, 2u);
  EXPECT_TRUE(cache->has_frame_index(6));
}

TEST_F(PreviewCacheTest, SecondWriteOfAPendingFrameIsNotQueued) {
  const L2Entry e = raw(1, 1);
  const auto queued = cache->shared->metrics.queued.load();
  const auto dropped = cache->shared->metrics.dropped.load();
  ASSERT_TRUE(cache->queue_disk_frame_write_with_background_generation(e, false, 0));
  EXPECT_TRUE(cache->queue_disk_frame_write_with_background_generation(e, false, 0));
  EXPECT_LE(cache->shared->metrics.queued.load(), queued + 1);
  EXPECT_EQ(cache->shared->metrics.dropped.load(), dropped);
}

TEST_F(PreviewCacheTest, AbandonedBackgroundWriteLeavesNoIndexedFile) {
  ASSERT_FALSE(cache->try_queue_background_raw_frame(3, 7, 4, 4, gpu::TextureFormat::Rgba8Unorm, pattern(4, 4, 1)));
  EXPECT_EQ(cache->advance_background_disk_write_generation(), 1u);
  EXPECT_TRUE(cache->pending_disk_writes.empty());
  // Whatever the writer did meanwhile, its result is in by the time it stops.
  EXPECT_EQ(cache->shutdown_workers(2s).abandoned, 0u);
  cache->drain_completed_disk_writes_budget(64, 4294967295u);
  EXPECT_FALSE(cache->disk_index.count(3));
  EXPECT_FALSE(fs::exists(root / disk_frame_file_name(3, 7)));
}

TEST_F(PreviewCacheTest, IndexSaveWaitsTwoSeconds) {
  cache->insert_disk_index_entry(1, 1, {1, 1, 0});
  cache->last_index_save = std::chrono::steady_clock::now() - 1900ms;
  cache->queue_disk_index_save_if_due();
  EXPECT_TRUE(cache->disk_index_dirty);
  cache->last_index_save = std::chrono::steady_clock::now() - 2000ms;
  cache->queue_disk_index_save_if_due();
  EXPECT_FALSE(cache->disk_index_dirty);
  EXPECT_TRUE(wait_for([&] { return fs::exists(root / kIndexFileName); }));
}

TEST_F(PreviewCacheTest, UnindexedFileIsAdoptedIntoTheCurrentScope) {
  fs::create_directories(root);
  std::ofstream(root / disk_frame_file_name(8, 2)) << "x";
  cache->set_scope_hash(99);
  cache->insert_disk_index_entry(9, 3, {1, 1, 55});
  EXPECT_EQ(cache->get_disk_cached_frames_matching({{8, 2}, {9, 3}}), std::set<std::uint32_t>{8});
  EXPECT_EQ(cache->disk_index[8][2].scope_hash, 99u);
}

TEST_F(PreviewCacheTest, PreloadBringsADiskFrameIntoRam) {
  cache->insert_ram_entry(raw(4, 0x44, 8, 8));
  ASSERT_EQ(cache->demote_all_ram_frames_to_disk_sync(), 1u);
  const FramePair want[] = {{4, 0x44}, {5, 0x55}};
  EXPECT_EQ(cache->queue_disk_preload_frames(want, 8, 8, gpu::TextureFormat::Rgba8Unorm, 8),
            (std::pair<std::size_t, std::size_t>{1, 2}));
  EXPECT_TRUE(cache->pending_restores.count({4, 0x44}));
  ASSERT_TRUE(wait_for([&] {
    cache->drain_completed_l2_budget(16, 4294967295u);
    return cache->ram.map.contains(4);
  }));
  const L2Entry* e = cache->ram.map.peek(4);
  EXPECT_EQ(e->encoding, RamEncoding::Lz4);
  EXPECT_EQ(decompress_entry(*e), pattern(8, 8, 4));
  EXPECT_TRUE(cache->pending_restores.empty());
  // Already in RAM with the same hash: consumed without a request.
  EXPECT_EQ(cache->queue_disk_preload_frames(want, 8, 8, gpu::TextureFormat::Rgba8Unorm, 8),
            (std::pair<std::size_t, std::size_t>{0, 2}));
  // No headroom: nothing at all.
  cache->l2_budget_bytes = cache->ram.used_bytes + kRamHeadroom;
  EXPECT_EQ(cache->queue_disk_preload_frames(want, 8, 8, gpu::TextureFormat::Rgba8Unorm, 8),
            (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST_F(PreviewCacheTest, PreloadStatuses) {
  fs::create_directories(root);
  const Bytes px = pattern(4, 4, 9);
  const Bytes good = encode_disk_frame(px, 4, 4);
  auto task_for = [&](const std::string& name, std::uint32_t w, std::uint32_t h) {
    DiskPreloadTask t;
    t.path = root / name;
    t.width = w;
    t.height = h;
    return t;
  };
  ASSERT_TRUE(write_file_nofollow(root / "good", good));
  Bytes damaged = good;
  damaged.back() ^= 1;
  ASSERT_TRUE(write_file_nofollow(root / "damaged", damaged));
  EXPECT_EQ(preload_frame(task_for("missing", 4, 4)).status, kStatusFileMissing);
  EXPECT_EQ(preload_frame(task_for("good", 2, 2)).status, kStatusSizeMismatch);
  EXPECT_EQ(preload_frame(task_for("damaged", 4, 4)).status, kStatusDataInvalid);
  auto ok = preload_frame(task_for("good", 4, 4));
  EXPECT_EQ(ok.status, kStatusOk);
  auto bc1 = task_for("good", 4, 4);
  bc1.bc1 = true;
  auto as_bc1 = preload_frame(bc1);
  ASSERT_TRUE(as_bc1.entry);
  EXPECT_EQ(as_bc1.entry->encoding, RamEncoding::Bc1);
}

TEST_F(PreviewCacheTest, DemotesOnlyFramesBeyondTheDistance) {
  for (std::uint32_t f : {89u, 90u, 110u, 111u}) cache->insert_ram_entry(raw(f, 1));
  EXPECT_EQ(cache->demote_ram_frames_farther_than(100, 10, 1), 1u);
  EXPECT_FALSE(cache->ram.map.contains(111));  // the most recent of 89 and 111
  EXPECT_EQ(cache->demote_ram_frames_farther_than(100, 10, 10), 1u);
  EXPECT_EQ(cache->get_ram_cached_frames(), (std::set<std::uint32_t>{90, 110}));
  EXPECT_EQ(cache->ram.used_bytes, 128u);
}

TEST_F(PreviewCacheTest, SettingsChangesAndEmptyingTouchOnlyWhatTheySay) {
  cache->insert_ram_entry(raw(1, 1));
  {
    CompletedL2Entry r;
    r.frame_idx = 2;
    cache->shared->completed_l2.items.push_back(std::move(r));
  }
  const auto before = cache->change_counter;
  cache->set_scope_hash(5);
  EXPECT_TRUE(cache->shared->completed_l2.items.empty());
  EXPECT_TRUE(cache->ram.map.contains(1));
  EXPECT_EQ(cache->change_counter, before);
  cache->set_ram_cache_enabled(true);
  EXPECT_EQ(cache->change_counter, before);

  // With the RAM tier off, lookups ignore it but the listing still shows it.
  cache->ram_enabled = false;
  EXPECT_FALSE(cache->has_frame(1, 1));
  EXPECT_FALSE(cache->has_frame_index(1));
  EXPECT_EQ(cache->get_ram_cached_frames(), std::set<std::uint32_t>{1});
  cache->ram_enabled = true;

  // A discard that no longer matches the stored entry changes nothing.
  cache->insert_ram_entry(raw(1, 2));
  const auto after_insert = cache->change_counter;
  cache->discard_invalid_l2_entry(1, 1, 4, 4, 64);
  EXPECT_TRUE(cache->ram.map.contains(1));
  EXPECT_EQ(cache->change_counter, after_insert);
  cache->discard_invalid_l2_entry(1, 2, 4, 4, 64);
  EXPECT_FALSE(cache->ram.map.contains(1));
  EXPECT_EQ(cache->ram.used_bytes, 0u);

  cache->misses = 3;
  const auto empty_before = cache->change_counter;
  cache->clear_memory();
  EXPECT_EQ(cache->misses, 0u);
  EXPECT_EQ(cache->change_counter, empty_before);
}

TEST_F(PreviewCacheTest, BackgroundFramesAreRefusedWholeOrTakenWhole) {
  const Bytes px = pattern(2, 2, 0);
  auto back = cache->try_queue_background_raw_frame(1, 1, 2, 3, gpu::TextureFormat::Rgba8Unorm, px);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, px);
  cache->background_writes_paused = true;
  EXPECT_EQ(cache->try_queue_background_raw_frame(1, 1, 2, 2, gpu::TextureFormat::Rgba8Unorm, px), px);
  cache->background_writes_paused = false;
  cache->set_ram_cache_enabled(false);
  EXPECT_FALSE(cache->try_queue_background_raw_frame(1, 1, 2, 2, gpu::TextureFormat::Rgba8Unorm, px));
  EXPECT_TRUE(cache->pending_disk_writes.count({1, 1}));
}

TEST(PreviewCacheWorkers, CountsAndIdleShutdown) {
  EXPECT_EQ(encode_worker_count(1), 1u);
  EXPECT_EQ(encode_worker_count(2), 1u);
  EXPECT_EQ(encode_worker_count(8), 4u);
  auto shared = std::make_shared<SharedCacheState>();
  CacheWorkers workers(shared, 8);
  EXPECT_EQ(workers.encode_queue_capacity(), 8u);
  const auto start = std::chrono::steady_clock::now();
  const auto r = workers.shutdown(1s);
  EXPECT_EQ(r.joined, 10u);
  EXPECT_EQ(r.abandoned, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(workers.shutdown(1s).joined, 0u);
  // After shutdown a task is dropped without counting.
  workers.try_encode(EncodeTask{});
  EXPECT_EQ(shared->metrics.dropped.load(), 0u);
}

TEST(PreviewCacheWorkers, ResultListDropsTheOldest) {
  ResultList<CompletedL2Entry> list;
  WorkerMetrics metrics;
  for (std::uint32_t i = 0; i < 65; ++i) {
    CompletedL2Entry r;
    r.frame_idx = i;
    push_bounded(list, std::move(r), metrics);
  }
  EXPECT_EQ(list.items.size(), 64u);
  EXPECT_EQ(list.items.front().frame_idx, 1u);
  EXPECT_EQ(metrics.dropped.load(), 1u);
}

TEST(PreviewCacheWorkers, ShutdownMeetsItsDeadlineWithAStuckWriter) {
  fs::path root = preview_cache_temp_folder();
  fs::create_directories(root);
  // A FIFO at the frame path blocks the writer's open until a reader comes.
  const fs::path fifo = root / disk_frame_file_name(1, 1);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto shared = std::make_shared<SharedCacheState>();
  CacheWorkers workers(shared, 2);
  DiskWriteTask task;
  task.pixels = pattern(1, 1, 0);
  task.path = fifo;
  task.width = task.height = 1;
  ASSERT_TRUE(workers.try_queue_disk_write(task));
  ASSERT_TRUE(wait_for([&] { return shared->metrics.queued.load() == 0; }));
  std::this_thread::sleep_for(20ms);
  const auto start = std::chrono::steady_clock::now();
  // The deadline leaves the idle workers time to wake and exit on a loaded
  // machine; only the stuck writer may be left behind.
  const auto r = workers.shutdown(1s);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.abandoned, 1u);
  EXPECT_EQ(r.joined, 3u);
  EXPECT_LT(took, 3s);
  EXPECT_EQ(shared->metrics.abandoned.load(), 1u);
  // Let the detached writer finish.
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_TRUE(wait_for([&] {
    std::lock_guard lock(shared->completed_disk_writes.mutex);
    return !shared->completed_disk_writes.items.empty();
  }));
  ::close(fd);
  fs::remove_all(root.parent_path());
}

// --- GPU tier

class PreviewCacheGpuTest : public gpu::testing::GpuTest {
 protected:
  void TearDown() override {
    cache.reset();
    fs::remove_all(root.parent_path());
    GpuTest::TearDown();
  }
  gpu::Texture frame_texture(std::uint32_t w, std::uint32_t h, const Bytes& px) {
    gpu::Texture t = make_texture(w, h, gpu::TextureFormat::Rgba8Unorm,
                                  gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst |
                                      gpu::TextureUsage::TextureBinding);
    EXPECT_TRUE(write_raw_frame_to_texture(queue, t, px, w, h));
    return t;
  }
  void insert(std::uint32_t frame, std::uint64_t hash, const Bytes& px, std::uint32_t w, std::uint32_t h) {
    auto enc = device.create_command_encoder("test");
    ASSERT_TRUE(enc);
    auto tex = frame_texture(w, h, px);
    auto view = tex.create_view();
    ASSERT_TRUE(view);
    cache->insert_frame(device, *enc, frame, hash, tex, *view);
    auto cb = enc->finish();
    ASSERT_TRUE(cb);
    ASSERT_TRUE(queue.submit(*cb));
  }
  fs::path root = preview_cache_temp_folder();
  std::unique_ptr<PreviewCache> cache = std::make_unique<PreviewCache>(100, root, 2);
};

TEST_F(PreviewCacheGpuTest, StagedFramesAreReadBackToDiskAndRam) {
  constexpr std::uint32_t W = 70, H = 9;  // rows padded to 512 bytes on the GPU
  cache->l1_limit = 1;
  insert(1, 0x11, pattern(W, H, 1), W, H);
  insert(2, 0x22, pattern(W, H, 2), W, H);
  EXPECT_EQ(cache->l1.size(), 2u);  // l1_limit + 1 until the next insertion
  insert(3, 0x33, pattern(W, H, 3), W, H);
  EXPECT_EQ(cache->pending_evictions.size(), 1u);
  EXPECT_EQ(cache->pending_evictions[0].padded_bytes_per_row, 512u);
  cache->flush_pending_evictions(device, 0);
  EXPECT_TRUE(cache->pending_evictions.empty());
  cache->flush_pending_disk_writes_for_persistence(2s);
  ASSERT_TRUE(cache->disk_index.count(1));
  ASSERT_TRUE(wait_for([&] {
    cache->drain_completed_l2_budget(16, 4294967295u);
    return cache->ram.map.contains(1);
  }));
  EXPECT_EQ(decompress_entry(*cache->ram.map.peek(1)), pattern(W, H, 1));
  auto file = read_file_nofollow(root / disk_frame_file_name(1, 0x11));
  ASSERT_TRUE(file);
  auto parsed = parse_disk_frame(*file, W, H);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(read_disk_frame_pixels(*parsed), pattern(W, H, 1));
}

TEST_F(PreviewCacheGpuTest, ThrottledStagingKeepsAtMostTwoBuffers) {
  cache->l1_limit = 0;
  for (std::uint32_t f = 0; f < 4; ++f) insert(f, f, pattern(4, 4, 0), 4, 4);
  // Three frames were displaced; the third found two buffers pending.
  EXPECT_EQ(cache->pending_evictions.size(), 2u);
  EXPECT_EQ(cache->pending_eviction_bytes, 2u * 256 * 4);
  EXPECT_EQ(cache->evictions, 3u);
  auto enc = device.create_command_encoder("exit");
  ASSERT_TRUE(enc);
  cache->stage_l1_to_pending(device, *enc, 0, false);
  ASSERT_TRUE(queue.submit(*enc->finish()));
  EXPECT_EQ(cache->pending_evictions.size(), 3u);
  EXPECT_TRUE(cache->l1.empty());
  cache->flush_pending_evictions(device, 0);
  EXPECT_TRUE(cache->pending_evictions.empty());
  EXPECT_EQ(cache->pending_eviction_bytes, 0u);
}

TEST_F(PreviewCacheGpuTest, StaleGpuEntryFallsThroughToDiskAndBecomesMostRecent) {
  constexpr std::uint32_t W = 8, H = 8;
  cache->insert_ram_entry(raw(7, 0x70, W, H));
  ASSERT_EQ(cache->demote_all_ram_frames_to_disk_sync(), 1u);
  insert(7, 0x99, pattern(W, H, 9), W, H);  // same index, other content
  insert(8, 0x80, pattern(W, H, 8), W, H);
  auto target = make_texture(W, H, gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::CopyDst);
  auto [hit, timings] = cache->get_frame_into_with_timings(device, queue, 7, 0x70, target);
  EXPECT_TRUE(std::holds_alternative<LookupUploaded>(hit));
  EXPECT_EQ(cache->disk_hits, 1u);
  EXPECT_EQ(cache->l1.keys_by_recency().front(), 7u);
  auto [gpu_hit, t2] = cache->get_frame_into_with_timings(device, queue, 8, 0x80, target);
  EXPECT_TRUE(std::holds_alternative<LookupGpu>(gpu_hit));
  EXPECT_EQ(cache->l1_hits, 1u);
}

TEST_F(PreviewCacheGpuTest, CorruptDiskFrameIsQuarantinedOnce) {
  constexpr std::uint32_t W = 4, H = 4;
  cache->insert_ram_entry(raw(2, 0x20, W, H));
  ASSERT_EQ(cache->demote_all_ram_frames_to_disk_sync(), 1u);
  const fs::path path = root / disk_frame_file_name(2, 0x20);
  Bytes bytes = *read_file_nofollow(path);
  bytes[bytes.size() - 1] ^= 0xFF;
  ASSERT_TRUE(write_file_nofollow(path, bytes));
  auto target = make_texture(W, H, gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::CopyDst);
  auto [first, t1] = cache->get_frame_into_with_timings(device, queue, 2, 0x20, target);
  EXPECT_TRUE(std::holds_alternative<LookupMiss>(first));
  EXPECT_FALSE(cache->disk_index.count(2));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(cache->disk_index_dirty);
  auto [second, t2] = cache->get_frame_into_with_timings(device, queue, 2, 0x20, target);
  EXPECT_TRUE(std::holds_alternative<LookupMiss>(second));
  EXPECT_EQ(cache->misses, 2u);
}

TEST_F(PreviewCacheGpuTest, RamHitsUploadOrMakeABc1TextureAndBadEntriesAreDiscarded) {
  constexpr std::uint32_t W = 6, H = 5;
  auto target = make_texture(W, H, gpu::TextureFormat::Rgba8UnormSrgb, gpu::TextureUsage::CopyDst);
  cache->insert_ram_entry(encode_lz4(1, pattern(W, H, 1), 0x1, 0, W, H, gpu::TextureFormat::Rgba8Unorm));
  auto [lz4, t1] = cache->get_frame_into_with_timings(device, queue, 1, 0x1, target);
  EXPECT_TRUE(std::holds_alternative<LookupUploaded>(lz4));
  cache->insert_ram_entry(encode_bc1(2, pattern(W, H, 2), 0x2, 0, W, H, gpu::TextureFormat::Rgba8Unorm));
  auto [bc1, t2] = cache->get_frame_into_with_timings(device, queue, 2, 0x2, target);
  ASSERT_TRUE(std::holds_alternative<LookupBc1>(bc1));
  EXPECT_EQ(std::get<LookupBc1>(bc1).texture.format(), gpu::TextureFormat::Bc1RgbaUnormSrgb);
  EXPECT_EQ(std::get<LookupBc1>(bc1).texture.width(), 8u);
  // A raw entry of the wrong size leaves RAM and the lookup misses.
  cache->insert_ram_entry(raw(3, 0x3, 2, 2));
  auto [bad, t3] = cache->get_frame_into_with_timings(device, queue, 3, 0x3, target);
  EXPECT_TRUE(std::holds_alternative<LookupMiss>(bad));
  EXPECT_FALSE(cache->ram.map.contains(3));
  EXPECT_EQ(cache->l2_hits, 3u);
}

TEST_F(PreviewCacheGpuTest, ExitPersistsGpuAndRamFramesForTheNextRun) {
  cache->background_writes_paused = true;
  insert(1, 0x10, pattern(4, 4, 1), 4, 4);
  insert(2, 0x20, pattern(4, 4, 2), 4, 4);
  cache->insert_ram_entry(raw(3, 0x30));
  cache->persist_for_exit(device);
  EXPECT_EQ(cache->shutdown_workers(1s).abandoned, 0u);
  cache.reset();
  cache = std::make_unique<PreviewCache>(100, root, 2);
  for (auto [f, h] : {FramePair{1, 0x10}, FramePair{2, 0x20}, FramePair{3, 0x30}}) {
    EXPECT_TRUE(cache->disk_index.count(f) && cache->disk_index[f].count(h)) << f;
  }
  auto target = make_texture(4, 4, gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::CopyDst);
  auto [hit, t] = cache->get_frame_into_with_timings(device, queue, 2, 0x20, target);
  EXPECT_TRUE(std::holds_alternative<LookupUploaded>(hit));
}

}  // namespace
}  // namespace quorble::render::preview_cache
