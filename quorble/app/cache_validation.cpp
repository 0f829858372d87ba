#include "app/cache_validation.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/frame_identity.h"

namespace quorble::app {
namespace {

namespace vc = validation_command;

struct Worker {
  std::shared_ptr<CacheValidationHandle::CommandChannel> commands;
  std::shared_ptr<CacheValidationHandle::BatchChannel> batches;
  std::shared_ptr<std::atomic<std::uint64_t>> generation;
  std::shared_ptr<std::atomic<bool>> stop;
  std::function<void()> ready;

  std::optional<vc::Update> params;

  bool current(std::uint64_t g) const {
    return !stop->load(std::memory_order_acquire) && generation->load(std::memory_order_acquire) == g;
  }

  enum class Sent { Queued, Dropped, Closed };
  Sent send(CacheValidationBatch& batch) {
    const std::uint64_t g = batch.generation;
    while (true) {
      if (!current(g)) return Sent::Dropped;
      switch (batches->try_push(batch)) {
        case render::preview_cache::PushResult::Ok:
          if (ready) ready();
          return Sent::Queued;
        case render::preview_cache::PushResult::Closed:
          return Sent::Closed;
        default:
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  void run() {
    while (!stop->load(std::memory_order_acquire)) {
      auto command = commands->pop();
      if (!command || std::holds_alternative<vc::Shutdown>(*command)) break;
      if (auto* update = std::get_if<vc::Update>(&*command)) {
        params = std::move(*update);
        continue;
      }
      std::optional<vc::Scan> scan = std::get<vc::Scan>(*command);
      while (scan) {
        if (scan->generation != generation->load(std::memory_order_acquire)) break;
        if (!params) break;
        auto outcome = run_scan(*scan);
        if (outcome.end_worker) return finish();
        scan = outcome.next;
      }
    }
    finish();
  }

  void finish() { batches->close(); }

  struct ScanOutcome {
    std::optional<vc::Scan> next;
    bool end_worker = false;
  };

  ScanOutcome run_scan(const vc::Scan& scan) {
    CacheValidationBatch batch{{}, scan.generation, scan.start, false};
    if (scan.start >= scan.end) {
      batch.complete = true;
      return {std::nullopt, send(batch) == Sent::Closed};
    }
    for (std::uint32_t frame = scan.start; frame < scan.end; ++frame) {
      if (!current(scan.generation)) return {};
      // Newer commands win between two frames.
      bool taken = false;
      std::optional<vc::Scan> next;
      while (auto waiting = commands->try_pop().value) {
        taken = true;
        if (std::holds_alternative<vc::Shutdown>(*waiting)) return {std::nullopt, true};
        if (auto* update = std::get_if<vc::Update>(&*waiting)) {
          params = std::move(*update);
          next.reset();
          // An update ends the scan; later scans in the queue still count.
          continue;
        }
        const auto& s = std::get<vc::Scan>(*waiting);
        if (s.generation == generation->load(std::memory_order_acquire)) next = s;
      }
      if (taken) {
        if (next && *next == scan) return {};
        return {next};
      }
      batch.frames.emplace_back(frame, validation_frame_hash(*params->project, params->composition_id,
                                                             params->frame_rate, params->config_hash, frame));
      const bool last = frame + 1 == scan.end;
      if (batch.frames.size() == CacheValidationBatch::kMaxFrames || last) {
        batch.complete = last;
        switch (send(batch)) {
          case Sent::Closed:
            return {std::nullopt, true};
          case Sent::Dropped:
            return {};
          case Sent::Queued:
            break;
        }
        batch = CacheValidationBatch{{}, scan.generation, scan.start, false};
      }
    }
    return {};
  }
};

}  // namespace

std::uint64_t validation_frame_hash(const core::Project& project, std::uint32_t composition_id, double frame_rate,
                                    std::uint64_t config_hash, std::uint32_t frame) {
  const double t = static_cast<double>(frame) / std::max(frame_rate, 1.0);
  return combine_frame_hash(config_hash, project.compute_frame_version_hash(composition_id, t));
}

std::unique_ptr<CacheValidationHandle> CacheValidationHandle::spawn(std::function<void()> ready) {
  std::unique_ptr<CacheValidationHandle> handle(new CacheValidationHandle());
  handle->commands_ = std::make_shared<CommandChannel>(SIZE_MAX);
  handle->batches_ = std::make_shared<BatchChannel>(kBatchCapacity);
  handle->generation_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  handle->stop_ = std::make_shared<std::atomic<bool>>(false);
  Worker worker{handle->commands_, handle->batches_, handle->generation_, handle->stop_, std::move(ready), {}};
  try {
    handle->thread_ = std::thread([worker = std::move(worker)]() mutable {
      pthread_setname_np(pthread_self(), "cache-validation");
      (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
      worker.run();
    });
  } catch (const std::system_error&) {
    std::fputs("failed to spawn cache validation worker\n", stderr);
    std::abort();
  }
  return handle;
}

CacheValidationHandle::~CacheValidationHandle() {
  stop_->store(true, std::memory_order_release);
  generation_->fetch_add(1, std::memory_order_acq_rel);
  CacheValidationCommand shutdown = validation_command::Shutdown{};
  (void)commands_->try_push(shutdown);
  commands_->close();
  if (thread_.joinable()) thread_.join();
}

void CacheValidationHandle::send(CacheValidationCommand command) { (void)commands_->try_push(command); }


std::uint64_t CacheValidationHandle::advance_generation() {
  return generation_->fetch_add(1, std::memory_order_acq_rel) + 1;
}

bool accept_validation_batch(const CacheValidationBatch& batch, std::uint64_t current_generation,
                             std::optional<std::uint32_t> in_flight_start) {
  return batch.generation == current_generation && in_flight_start && *in_flight_start == batch.start_frame;
}

std::uint64_t preview_ram_budget_bytes(std::uint64_t limit_mib) {
  constexpr std::uint64_t kMiB = 1024ull * 1024;
  const std::uint64_t bytes = limit_mib > UINT64_MAX / kMiB ? UINT64_MAX : limit_mib * kMiB;
  return std::clamp<std::uint64_t>(bytes, 64 * kMiB, 16ull * 1024 * kMiB);
}

}  // namespace quorble::app
