#include "render/cache/preview_cache/workers.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <spdlog/spdlog.h>

#include "render/cache/preview_cache/encoding.h"
#include "render/cache/preview_cache/le.h"
#include "core/base/detached_work.h"

namespace quorble::render::preview_cache {

namespace {
constexpr const char* kWorkersLog = "quorble_render::render::cache::preview_cache::workers";

void saturating_sub(std::atomic<std::uint64_t>& a, std::uint64_t n) {
  std::uint64_t cur = a.load(std::memory_order_relaxed);
  while (!a.compare_exchange_weak(cur, cur > n ? cur - n : 0, std::memory_order_relaxed)) {
  }
}
}  // namespace

void WorkerMetrics::take_one() { saturating_sub(queued, 1); }
void WorkerMetrics::take(std::uint64_t n) { saturating_sub(queued, n); }

void Ack::signal() {
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  cv.notify_all();
}

bool Ack::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex);
  return cv.wait_until(lock, deadline, [&] { return done; });
}

bool cache_diagnostics_enabled() {
  static const bool enabled = std::getenv("QUORBLE_CACHE_DIAG") != nullptr;
  return enabled;
}

CacheDiagCounters& diag_counters() {
  static CacheDiagCounters counters;
  return counters;
}

void diag_add(std::atomic<std::uint64_t>& counter, std::uint64_t n) {
  if (cache_diagnostics_enabled() && n != 0) counter.fetch_add(n, std::memory_order_relaxed);
}

void DiskPreloadQueue::clear(DiskPreloadQueue& queue, WorkerMetrics& metrics) {
  std::lock_guard lock(queue.mutex);
  metrics.take(queue.tasks.size());
  queue.tasks.clear();
}

std::size_t encode_worker_count(unsigned processors) {
  if (processors < 2) return 1;
  return std::min<std::size_t>(std::max<std::size_t>(processors - 1, 1), 4);
}

CompletedL2Entry preload_frame(const DiskPreloadTask& task) {
  CompletedL2Entry result;
  result.generation = task.generation;
  result.world_hash = task.world_hash;
  result.frame_idx = task.frame_idx;
  bool missing = false;
  auto file = read_file_nofollow(task.path, &missing);
  if (!file) {
    result.status = missing ? kStatusFileMissing : kStatusIoError;
    return result;
  }
  auto parsed = parse_disk_frame(*file, task.width, task.height);
  if (!parsed) {
    const auto& f = *file;
    const bool framed = f.size() >= 28 && std::memcmp(f.data(), "PKPCACHE", 8) == 0;
    const std::uint32_t version = framed ? get_le<std::uint32_t>(f.data() + 8) : 0;
    const bool size_differs =
        framed && (version == 2 || version == 3) &&
        (get_le<std::uint32_t>(f.data() + 12) != task.width || get_le<std::uint32_t>(f.data() + 16) != task.height ||
         get_le<std::uint64_t>(f.data() + 20) != std::uint64_t{task.width} * task.height * 4);
    result.status = size_differs ? kStatusSizeMismatch : kStatusDataInvalid;
    return result;
  }
  if (task.bc1) {
    auto pixels = read_disk_frame_pixels(*parsed);
    if (!pixels) {
      result.status = kStatusDataInvalid;
      return result;
    }
    result.entry = encode_bc1(task.frame_idx, std::move(*pixels), task.world_hash, task.scope_hash, task.width,
                              task.height, task.format);
  } else {
    // A version-3 payload is already covered by its payload hash.
    if (parsed->version == 2 && !read_disk_frame_pixels(*parsed)) {
      result.status = kStatusDataInvalid;
      return result;
    }
    result.entry = make_l2_entry(Bytes(parsed->payload.begin(), parsed->payload.end()), RamEncoding::Lz4,
                                 task.frame_idx, task.world_hash, task.scope_hash, task.width, task.height,
                                 task.format);
  }
  result.status = kStatusOk;
  return result;
}

CacheWorkers::CacheWorkers(std::shared_ptr<SharedCacheState> shared, unsigned processors)
    : shared_(std::move(shared)),
      encode_count_(encode_worker_count(processors)),
      encode_queue_(std::make_shared<BoundedQueue<EncodeTask>>(2 * encode_count_)),
      disk_queue_(std::make_shared<BoundedQueue<DiskWriteTask>>(16)),
      index_queue_(std::make_shared<BoundedQueue<DiskIndexWriteTask>>(1)),
      preload_queue_(std::make_shared<DiskPreloadQueue>()),
      completion_(std::make_shared<Completion>()) {
  auto shared_state = shared_;
  for (std::size_t i = 0; i < encode_count_; ++i) {
    spawn("preview-encode", 19, [shared_state, q = encode_queue_] {
      while (auto task = q->pop()) {
        shared_state->metrics.take_one();
        if (!shared_state->running.load(std::memory_order_acquire)) continue;
        CompletedL2Entry done;
        done.generation = task->generation;
        done.world_hash = task->world_hash;
        done.frame_idx = task->frame_idx;
        if (task->encoding == 1) {
          done.entry = encode_bc1(task->frame_idx, std::move(task->data), task->world_hash, task->scope_hash,
                                  task->width, task->height, task->format);
        } else {
          done.entry = encode_lz4(task->frame_idx, task->data, task->world_hash, task->scope_hash, task->width,
                                  task->height, task->format);
        }
        push_bounded(shared_state->completed_l2, std::move(done), shared_state->metrics);
      }
    });
  }
  for (std::size_t i = 0; i < encode_count_; ++i) {
    spawn("preview-disk-preload", 10, [shared_state, q = preload_queue_] {
      for (;;) {
        DiskPreloadTask task;
        {
          std::unique_lock lock(q->mutex);
          q->cv.wait(lock, [&] {
            return !shared_state->running.load(std::memory_order_acquire) || !q->tasks.empty();
          });
          if (!shared_state->running.load(std::memory_order_acquire)) return;
          task = std::move(q->tasks.front());
          q->tasks.pop_front();
          shared_state->metrics.take_one();
        }
        if (task.generation != shared_state->ram_generation.load(std::memory_order_acquire)) continue;
        CompletedL2Entry result = preload_frame(task);
        if (!shared_state->running.load(std::memory_order_acquire) ||
            task.generation != shared_state->ram_generation.load(std::memory_order_acquire)) {
          continue;
        }
        if (!result.entry) shared_state->metrics.failed.fetch_add(1, std::memory_order_relaxed);
        push_bounded(shared_state->completed_l2, std::move(result), shared_state->metrics);
      }
    });
  }
  spawn("preview-disk-write", 19, [shared_state, q = disk_queue_] {
    while (auto task = q->pop()) {
      shared_state->metrics.take_one();
      auto current = [&] {
        return !task->background ||
               task->generation == shared_state->background_write_generation.load(std::memory_order_acquire);
      };
      if (!shared_state->running.load(std::memory_order_acquire) || !current()) continue;
      const Bytes file = encode_disk_frame(task->pixels, task->width, task->height);
      task->pixels = {};
      bool ok = create_private_dirs(task->path.parent_path()) && write_file_nofollow(task->path, file);
      if (!ok) shared_state->metrics.failed.fetch_add(1, std::memory_order_relaxed);
      DiskWriteCompleted done{task->background, task->generation, task->world_hash,
                              task->scope_hash,  task->frame_idx,  ok && current() ? file.size() : 0};
      push_bounded(shared_state->completed_disk_writes, done, shared_state->metrics);
    }
  });
  spawn("preview-disk-index", 19, [shared_state, q = index_queue_] {
    while (auto task = q->pop()) {
      shared_state->metrics.take_one();
      if (shared_state->running.load(std::memory_order_acquire)) {
        (void)create_private_dirs(task->path.parent_path());
        const std::string text = write_disk_index_json(task->index);
        if (!write_file_nofollow(task->path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                       text.size()))) {
          shared_state->metrics.failed.fetch_add(1, std::memory_order_relaxed);
        }
      }
      if (task->ack) task->ack->signal();
    }
  });
}

void CacheWorkers::spawn(const char* name, int nice_value, std::function<void()> loop) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto completion = completion_;
  std::string full_name = name;
  try {
    std::thread t([full_name, nice_value, done, completion, loop = std::move(loop)] {
      const core::DetachedWorkScope detached_work;
      // Linux thread names hold 15 bytes; logs keep the full name.
      const std::string short_name = full_name.size() > 15 ? "pv-" + full_name.substr(8) : full_name;
      pthread_setname_np(pthread_self(), short_name.substr(0, 15).c_str());
      // Lower only this thread: on Linux the nice value is per thread.
      (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice_value);
      loop();
      done->store(true, std::memory_order_release);
      {
        std::lock_guard lock(completion->mutex);
        ++completion->count;
      }
      completion->cv.notify_all();
    });
    std::lock_guard lock(handles_mutex_);
    handles_.push_back({std::move(t), done});
  } catch (const std::system_error&) {
    spdlog::critical("failed to spawn preview-cache worker");
    std::abort();
  }
}

void CacheWorkers::try_encode(EncodeTask task) {
  if (!running()) return;
  switch (encode_queue_->try_push(task)) {
    case PushResult::Ok:
      shared_->metrics.queued.fetch_add(1, std::memory_order_relaxed);
      break;
    default:
      shared_->metrics.dropped.fetch_add(1, std::memory_order_relaxed);
      break;
  }
}

bool CacheWorkers::try_queue_disk_write(DiskWriteTask& task) {
  if (!running()) return false;
  if (disk_queue_->try_push(task) == PushResult::Ok) {
    shared_->metrics.queued.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  shared_->metrics.dropped.fetch_add(1, std::memory_order_relaxed);
  return false;
}

PushResult CacheWorkers::try_queue_index_write(DiskIndexWriteTask& task) {
  const PushResult r = index_queue_->try_push(task);
  if (r == PushResult::Ok) shared_->metrics.queued.fetch_add(1, std::memory_order_relaxed);
  return r;
}

CacheWorkers::PreloadPush CacheWorkers::try_queue_preload(DiskPreloadTask task) {
  if (!running()) return PreloadPush::Stopped;
  {
    std::lock_guard lock(preload_queue_->mutex);
    if (!running()) return PreloadPush::Stopped;
    if (preload_queue_->tasks.size() >= kPreloadQueueLimit) {
      shared_->metrics.dropped.fetch_add(1, std::memory_order_relaxed);
      return PreloadPush::Full;
    }
    preload_queue_->tasks.push_back(std::move(task));
    shared_->metrics.queued.fetch_add(1, std::memory_order_relaxed);
  }
  preload_queue_->cv.notify_one();
  return PreloadPush::Ok;
}

void CacheWorkers::clear_preload_queue() { DiskPreloadQueue::clear(*preload_queue_, shared_->metrics); }

CacheWorkers::ShutdownResult CacheWorkers::shutdown(std::chrono::nanoseconds timeout) {
  shared_->running.store(false, std::memory_order_release);
  encode_queue_->close();
  clear_preload_queue();
  {
    std::lock_guard lock(preload_queue_->mutex);
  }
  preload_queue_->cv.notify_all();
  disk_queue_->close();
  index_queue_->close();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<Worker> workers;
  {
    std::lock_guard lock(handles_mutex_);
    workers.swap(handles_);
  }
  const std::size_t n = workers.size();
  {
    // The count covers every thread ever started; earlier shutdowns took
    // their threads away already, so only this batch's are awaited.
    std::unique_lock lock(completion_->mutex);
    completion_->cv.wait_until(lock, deadline, [&] {
      std::size_t finished = 0;
      for (const auto& w : workers) finished += w.done->load(std::memory_order_acquire) ? 1 : 0;
      return finished == n;
    });
  }
  ShutdownResult result;
  for (auto& w : workers) {
    if (w.done->load(std::memory_order_acquire)) {
      w.thread.join();
      ++result.joined;
    } else {
      // Left to finish its current task on its own; it holds only shared
      // state, never this object.
      w.thread.detach();
      ++result.abandoned;
    }
  }
  shared_->metrics.abandoned.fetch_add(result.abandoned, std::memory_order_relaxed);
  return result;
}

CacheWorkers::~CacheWorkers() {
  const auto r = shutdown(std::chrono::milliseconds(250));
  if (r.abandoned != 0) {
    spdlog::warn("[{}] Abandoned {} preview-cache workers after shutdown deadline", kWorkersLog, r.abandoned);
  }
}

}  // namespace quorble::render::preview_cache
