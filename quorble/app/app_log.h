#pragma once

// The shell's log target and the time arithmetic its log lines share.

#include <chrono>
#include <memory>

#include "app/pacing.h"
#include "core/base/log_target.h"

namespace quorble::app {

inline std::shared_ptr<spdlog::logger> app_log() { return core::target_logger("quorble::app"); }

// Milliseconds from `from` to `to`; 0 when the clock did not move forward.
inline double ms_between(Instant from, Instant to) {
  if (to <= from) return 0.0;
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace quorble::app
