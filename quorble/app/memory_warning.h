#pragma once

// Linux sends no memory warning: the event loop reads the system's memory
// pressure itself, at most once a second, and raises the editor's memory
// warning when a pressure period starts.

#include <functional>
#include <optional>

#include "app/pacing.h"

namespace quorble::app {

class MemoryWarningPoller {
 public:
  // `reading`: whether the system is short of memory now.
  explicit MemoryWarningPoller(std::function<bool()> reading) : reading_(std::move(reading)) {}
  // True exactly when a warning starts at this poll.
  bool poll(Instant now);

 private:
  std::function<bool()> reading_;
  std::optional<Instant> last_read_;
  bool warning_ = false;
};

}  // namespace quorble::app
