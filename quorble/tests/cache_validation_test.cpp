// The cache validation worker on its own thread: batches, generations and
// the main thread's acceptance of a batch; the preview RAM budget.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/cache_validation.h"
#include "core/composition/composition.h"

namespace quorble::app {
namespace {

namespace vc = validation_command;
using namespace std::chrono_literals;

std::shared_ptr<const core::Project> small_project(std::uint32_t& id) {
  auto project = std::make_shared<core::Project>();
  core::CompositionConfig config;
  config.frame_rate = 24;
  id = project->create_composition("Main", config);
  return project;
}

// Waits up to two seconds for the next batch.
std::optional<CacheValidationBatch> next_batch(CacheValidationHandle& handle) {
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < until) {
    if (auto batch = handle.try_receive()) return batch;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

TEST(CacheValidationTest, AScanOf130FramesArrivesAs64And64And2TheLastComplete) {
  std::uint32_t id = 0;
  const auto project = small_project(id);
  std::atomic<int> wakes{0};
  auto handle = CacheValidationHandle::spawn([&] { ++wakes; });
  handle->send(vc::Update{project, 24.0, 77, id});
  handle->send(vc::Scan{handle->generation(), 10, 140});
  std::vector<CacheValidationBatch> batches;
  while (batches.empty() || !batches.back().complete) {
    auto batch = next_batch(*handle);
    ASSERT_TRUE(batch);
    batches.push_back(std::move(*batch));
  }
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].frames.size(), 64u);
  EXPECT_EQ(batches[1].frames.size(), 64u);
  EXPECT_EQ(batches[2].frames.size(), 2u);
  EXPECT_FALSE(batches[0].complete);
  EXPECT_FALSE(batches[1].complete);
  std::uint32_t expected = 10;
  for (const auto& batch : batches) {
    EXPECT_EQ(batch.start_frame, 10u);
    for (const auto& [frame, hash] : batch.frames) {
      EXPECT_EQ(frame, expected++);
      EXPECT_EQ(hash, validation_frame_hash(*project, id, 24.0, 77, frame));
    }
  }
  EXPECT_EQ(wakes.load(), 3);
  // Another configuration gives other hashes.
  EXPECT_NE(validation_frame_hash(*project, id, 24.0, 78, 10), batches[0].frames[0].second);
}

TEST(CacheValidationTest, AnEmptyScanSendsOneCompleteBatchAndAStaleScanIsIgnored) {
  std::uint32_t id = 0;
  const auto project = small_project(id);
  auto handle = CacheValidationHandle::spawn({});
  handle->send(vc::Update{project, 24.0, 1, id});
  const auto old = handle->generation();
  const auto current = handle->advance_generation();
  handle->send(vc::Scan{old, 0, 5});
  handle->send(vc::Scan{current, 7, 7});
  auto batch = next_batch(*handle);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->generation, current);
  EXPECT_EQ(batch->start_frame, 7u);
  EXPECT_TRUE(batch->frames.empty());
  EXPECT_TRUE(batch->complete);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(handle->try_receive());
}

TEST(CacheValidationTest, ARaisedGenerationAbandonsTheBatchesInFlight) {
  std::uint32_t id = 0;
  const auto project = small_project(id);
  auto handle = CacheValidationHandle::spawn({});
  handle->send(vc::Update{project, 24.0, 1, id});
  const auto first = handle->generation();
  handle->send(vc::Scan{first, 0, 100000});
  // The channel holds eight batches; the worker waits with the ninth.
  std::this_thread::sleep_for(200ms);
  const auto second = handle->advance_generation();
  std::this_thread::sleep_for(20ms);
  int stale = 0;
  while (auto batch = handle->try_receive()) {
    EXPECT_EQ(batch->generation, first);
    ++stale;
  }
  EXPECT_LE(stale, static_cast<int>(CacheValidationHandle::kBatchCapacity));
  // Nothing of the abandoned scan follows; a current scan is served.
  handle->send(vc::Scan{second, 3, 4});
  auto batch = next_batch(*handle);
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->generation, second);
  EXPECT_EQ(batch->start_frame, 3u);
  EXPECT_TRUE(batch->complete);
}

TEST(CacheValidationTest, TheMainThreadUsesOnlyBatchesOfTheCurrentGenerationAndScan) {
  CacheValidationBatch batch{{}, 4, 30, true};
  EXPECT_TRUE(accept_validation_batch(batch, 4, 30u));
  EXPECT_FALSE(accept_validation_batch(batch, 4, 0u));
  EXPECT_FALSE(accept_validation_batch(batch, 5, 30u));
  EXPECT_FALSE(accept_validation_batch(batch, 4, std::nullopt));
}

TEST(CacheValidationTest, ThePreviewRamBudgetLiesBetween64MiBAnd16GiB) {
  constexpr std::uint64_t kMiB = 1024ull * 1024;
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 64 * kMiB},       {10, 64 * kMiB},          {1000, 1000 * kMiB},
      {16384, 16384 * kMiB}, {20000, 16384 * kMiB},   {UINT64_MAX, 16384 * kMiB},
  };
  for (const auto& [limit, budget] : cases) EXPECT_EQ(preview_ram_budget_bytes(limit), budget) << limit;
}

}  // namespace
}  // namespace quorble::app
