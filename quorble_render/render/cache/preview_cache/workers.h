#pragma once

// The background threads of the preview cache and the bounded queues that
// feed them: encoders (raw frame -> RAM form), one frame-file writer, one
// index writer, and preload readers (frame file -> RAM form). Producers never
// block: a full or closed queue refuses the work and counts it. Results come
// back through two bounded lists that the cache drains on its own thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/base/channel.h"
#include "render/cache/preview_cache/entry.h"
#include "render/cache/preview_cache/index.h"

namespace quorble::render::preview_cache {

// The editor's channel queue; producers never block.
using core::BoundedQueue;
using core::PushResult;

struct WorkerMetrics {
  std::atomic<std::uint64_t> queued{0};
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> failed{0};
  std::atomic<std::uint64_t> abandoned{0};
  void take_one();  // queued -= 1, never below 0
  void take(std::uint64_t n);
};

struct DiskWriteTask {
  bool background = false;
  std::uint64_t generation = 0;
  Bytes pixels;
  std::filesystem::path path;
  std::uint64_t world_hash = 0;
  std::uint64_t scope_hash = 0;
  std::uint32_t frame_idx = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct DiskWriteCompleted {
  bool background = false;
  std::uint64_t generation = 0;
  std::uint64_t world_hash = 0;
  std::uint64_t scope_hash = 0;
  std::uint32_t frame_idx = 0;
  std::uint64_t size = 0;  // 0: not written, or cancelled while writing
};

// One-shot acknowledgement of an index write.
struct Ack {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  void signal();
  bool wait_until(std::chrono::steady_clock::time_point deadline);
};

struct DiskIndexWriteTask {
  std::filesystem::path path;
  DiskIndexFile index;
  std::shared_ptr<Ack> ack;
};

struct DiskPreloadTask {
  std::filesystem::path path;
  std::uint64_t generation = 0;
  std::uint64_t world_hash = 0;
  std::uint64_t scope_hash = 0;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  std::uint32_t frame_idx = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool bc1 = false;
};

inline constexpr std::size_t kResultListBound = 64;
inline constexpr std::size_t kPreloadQueueLimit = 512;

template <class T>
struct ResultList {
  std::mutex mutex;
  std::deque<T> items;  // oldest first
};

// State the cache shares with its workers.
struct SharedCacheState {
  std::atomic<bool> running{true};
  WorkerMetrics metrics;
  ResultList<CompletedL2Entry> completed_l2;
  ResultList<DiskWriteCompleted> completed_disk_writes;
  std::atomic<std::uint64_t> ram_generation{0};
  std::atomic<std::uint64_t> background_write_generation{0};
};

template <class T>
void push_bounded(ResultList<T>& list, T item, WorkerMetrics& metrics) {
  std::lock_guard lock(list.mutex);
  if (list.items.size() >= kResultListBound) {
    list.items.pop_front();
    metrics.dropped.fetch_add(1, std::memory_order_relaxed);
  }
  list.items.push_back(std::move(item));
}

struct DiskPreloadQueue {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<DiskPreloadTask> tasks;
  static void clear(DiskPreloadQueue& queue, WorkerMetrics& metrics);
};

// E: processors minus one, within 1 to 4.
std::size_t encode_worker_count(unsigned processors);

// Runs the preload of one task (exposed for tests): the result to deliver.
CompletedL2Entry preload_frame(const DiskPreloadTask& task);

class CacheWorkers {
 public:
  explicit CacheWorkers(std::shared_ptr<SharedCacheState> shared,
                        unsigned processors = std::thread::hardware_concurrency());
  ~CacheWorkers();
  CacheWorkers(const CacheWorkers&) = delete;
  CacheWorkers& operator=(const CacheWorkers&) = delete;

  void try_encode(EncodeTask task);
  // Tries to queue without blocking; false when refused (counted as dropped
  // when the queue was full or closed).
  bool try_queue_disk_write(DiskWriteTask& task);
  PushResult try_queue_index_write(DiskIndexWriteTask& task);
  // Appends a preload task unless stopped or 512 wait; refusal by size is
  // counted as dropped.
  enum class PreloadPush { Ok, Stopped, Full };
  PreloadPush try_queue_preload(DiskPreloadTask task);
  void clear_preload_queue();

  bool running() const { return shared_->running.load(std::memory_order_acquire); }
  bool index_sender_present() const { return !index_queue_->closed(); }
  std::size_t encode_workers() const { return encode_count_; }
  std::size_t encode_queue_capacity() const { return 2 * encode_count_; }
  WorkerMetrics& metrics() { return shared_->metrics; }

  struct ShutdownResult {
    std::size_t joined = 0;
    std::size_t abandoned = 0;
  };
  ShutdownResult shutdown(std::chrono::nanoseconds timeout);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void spawn(const char* name, int nice_value, std::function<void()> loop);

  std::shared_ptr<SharedCacheState> shared_;
  std::size_t encode_count_;
  std::shared_ptr<BoundedQueue<EncodeTask>> encode_queue_;
  std::shared_ptr<BoundedQueue<DiskWriteTask>> disk_queue_;
  std::shared_ptr<BoundedQueue<DiskIndexWriteTask>> index_queue_;
  std::shared_ptr<DiskPreloadQueue> preload_queue_;
  struct Completion {
    std::mutex mutex;
    std::condition_variable cv;
    std::size_t count = 0;
  };
  std::shared_ptr<Completion> completion_;
  std::mutex handles_mutex_;
  std::vector<Worker> handles_;
};

// QUORBLE_CACHE_DIAG present (any value, empty included), read once.
bool cache_diagnostics_enabled();

// Process-wide diagnostics counters; they only grow, and only while the
// switch is on.
struct CacheDiagCounters {
  std::atomic<std::uint64_t> queued{0}, missing{0}, cancelled{0}, restored{0}, invalid{0},
      file_missing{0}, file_io_error{0}, size_mismatch{0}, data_invalid{0}, disk_evicted{0},
      write_failed{0}, write_deleted{0}, write_cancelled{0}, write_cancelled_other_scope{0},
      repaired_disk_files{0}, ram_retained_on_demote{0}, disk_invalidated{0};
};
CacheDiagCounters& diag_counters();
// Adds `n` to a counter when diagnostics are on.
void diag_add(std::atomic<std::uint64_t>& counter, std::uint64_t n = 1);

}  // namespace quorble::render::preview_cache
