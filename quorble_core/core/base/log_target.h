#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

namespace spdlog {
class logger;
}

namespace quorble::core {

// The logger of a module path such as "quorble_render::render::renderer":
// the registered one when it exists, otherwise a clone of the default logger
// registered under that name, so that whoever configures or watches logging
// (a log panel, a test's capture) finds it by its target whichever side
// asked first. Safe to call from several threads at once.
std::shared_ptr<spdlog::logger> target_logger(const char* target);

// Repeated diagnostics go out at most once a second: `due` is true for the
// first call and then once a second has passed since it was last true,
// whichever thread asks.
class LogThrottle {
 public:
  bool due();

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min();
  std::atomic<std::int64_t> last_ns_{kNever};
};

}  // namespace quorble::core
