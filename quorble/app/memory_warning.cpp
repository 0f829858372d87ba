#include "app/memory_warning.h"

namespace quorble::app {

bool MemoryWarningPoller::poll(Instant now) {
  if (last_read_ && now - *last_read_ < std::chrono::seconds(1)) return false;
  last_read_ = now;
  const bool warning = reading_ ? reading_() : false;
  const bool started = warning && !warning_;
  warning_ = warning;
  return started;
}

}  // namespace quorble::app
