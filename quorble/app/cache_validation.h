#pragma once

// The cache validation worker: on its own thread, from its own copy of the
// project, it computes the expected hash of every frame of a window ahead
// of the playhead and hands them back in batches of at most 64, which the
// frame render compares with the cached frames. Scans carry the generation
// current when they were sent; raising the shared generation abandons
// every older scan and the batches it still has to send.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "core/project/project.h"
#include "render/cache/preview_cache/workers.h"

namespace quorble::app {

namespace validation_command {
// Replaces the worker's project and parameters.
struct Update {
  std::shared_ptr<const core::Project> project;
  double frame_rate = 30.0;
  std::uint64_t config_hash = 0;
  std::uint32_t composition_id = 0;
};
// Validate frames [start, end).
struct Scan {
  std::uint64_t generation = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const Scan&) const = default;
};
struct Shutdown {};
}  // namespace validation_command

using CacheValidationCommand =
    std::variant<validation_command::Update, validation_command::Scan, validation_command::Shutdown>;

struct CacheValidationBatch {
  static constexpr std::size_t kMaxFrames = 64;
  // {frame, hash} in frame order.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> frames;
  std::uint64_t generation = 0;
  std::uint32_t start_frame = 0;
  // This batch reaches the scan's end frame.
  bool complete = false;
};

// The hash a cached frame must carry to be shown: the configuration hash
// followed by the composition's frame version hash at frame / max(rate, 1).
std::uint64_t validation_frame_hash(const core::Project& project, std::uint32_t composition_id, double frame_rate,
                                    std::uint64_t config_hash, std::uint32_t frame);

class CacheValidationHandle {
 public:
  static constexpr std::size_t kBatchCapacity = 8;
  using CommandChannel = render::preview_cache::BoundedQueue<CacheValidationCommand>;
  using BatchChannel = render::preview_cache::BoundedQueue<CacheValidationBatch>;

  // Starts the thread "cache-validation" at lowered priority; `ready` runs
  // on the worker after each queued batch (the shell posts its wake-up).
  static std::unique_ptr<CacheValidationHandle> spawn(std::function<void()> ready);
  ~CacheValidationHandle();
  CacheValidationHandle(const CacheValidationHandle&) = delete;
  CacheValidationHandle& operator=(const CacheValidationHandle&) = delete;

  void send(CacheValidationCommand command);
  // Raises the generation: every scan sent before is abandoned. Returns
  // the new generation.
  std::uint64_t advance_generation();
  std::uint64_t generation() const { return generation_->load(std::memory_order_acquire); }
  // The next waiting batch, without blocking.
  std::optional<CacheValidationBatch> try_receive() { return batches_->try_pop().value; }
  // The worker has ended (its sending side is gone).
  bool disconnected() const { return batches_->closed(); }

 private:
  CacheValidationHandle() = default;
  std::shared_ptr<CommandChannel> commands_;
  std::shared_ptr<BatchChannel> batches_;
  std::shared_ptr<std::atomic<std::uint64_t>> generation_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
};

// The main thread's use of one batch: it counts only when its generation is
// current and it belongs to the scan in flight (the same start frame).
bool accept_validation_batch(const CacheValidationBatch& batch, std::uint64_t current_generation,
                             std::optional<std::uint32_t> in_flight_start);

// The RAM budget of the preview cache for a preview limit in MiB: between
// 64 MiB and 16 GiB.
std::uint64_t preview_ram_budget_bytes(std::uint64_t limit_mib);

}  // namespace quorble::app
