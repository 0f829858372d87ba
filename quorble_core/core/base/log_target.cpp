#include "core/base/log_target.h"

#include <chrono>

#include <spdlog/spdlog.h>

namespace quorble::core {

std::shared_ptr<spdlog::logger> target_logger(const char* target) {
  if (auto existing = spdlog::get(target)) return existing;
  auto made = spdlog::default_logger()->clone(target);
  try {
    spdlog::register_logger(made);
  } catch (const spdlog::spdlog_ex&) {
    // Another thread registered the same target in between: use theirs.
    if (auto existing = spdlog::get(target)) return existing;
  }
  return made;
}

bool LogThrottle::due() {
  const std::int64_t now =
      std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
  std::int64_t last = last_ns_.load(std::memory_order_relaxed);
  if (last != kNever && now - last < 1'000'000'000) return false;
  // Whoever moves the stamp forward reports; a racing caller does not.
  return last_ns_.compare_exchange_strong(last, now, std::memory_order_relaxed);
}

}  // namespace quorble::core
