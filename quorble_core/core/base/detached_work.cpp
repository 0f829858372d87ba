#include "core/base/detached_work.h"

#include <condition_variable>
#include <mutex>

namespace quorble::core {

namespace {

struct DetachedWorkCount {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t running = 0;
};

// Never destroyed: workers may still close their scopes while the process
// runs its static destructors.
DetachedWorkCount& detached_work_count() {
  static auto* count = new DetachedWorkCount();
  return *count;
}

}  // namespace

DetachedWorkScope::DetachedWorkScope() {
  auto& c = detached_work_count();
  std::lock_guard lock(c.mutex);
  ++c.running;
}

DetachedWorkScope::~DetachedWorkScope() {
  auto& c = detached_work_count();
  {
    std::lock_guard lock(c.mutex);
    --c.running;
  }
  c.ended.notify_all();
}

std::size_t running_detached_work() {
  auto& c = detached_work_count();
  std::lock_guard lock(c.mutex);
  return c.running;
}

bool wait_for_detached_work(std::chrono::steady_clock::time_point deadline) {
  auto& c = detached_work_count();
  std::unique_lock lock(c.mutex);
  return c.ended.wait_until(lock, deadline, [&] { return c.running == 0; });
}

}  // namespace quorble::core
