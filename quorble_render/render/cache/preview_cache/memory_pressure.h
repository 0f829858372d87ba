#pragma once

// Linux has no low-memory event for applications; this monitor reads the
// kernel's memory pressure stall figures (/proc/pressure/memory), or the
// share of available memory when those are absent, and turns them into the
// cache's pressure levels: 2 on a warning, 0 once five seconds have passed
// without one. It is polled on the cache's owning thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorble::render::preview_cache {

class PreviewCache;

// "some avg10=" of a pressure file, in percent.
std::optional<double> parse_psi_some_avg10(std::string_view text);
// MemAvailable / MemTotal of /proc/meminfo.
std::optional<double> parse_mem_available_fraction(std::string_view text);

class MemoryPressureMonitor {
 public:
  using Clock = std::chrono::steady_clock;
  // Warning thresholds: memory stalls above 10% of the last 10 s, or less
  // than 5% of memory available.
  static constexpr double kPsiWarnPercent = 10.0;
  static constexpr double kAvailableWarnFraction = 0.05;

  MemoryPressureMonitor(std::string psi_path = "/proc/pressure/memory",
                        std::string meminfo_path = "/proc/meminfo")
      : psi_path_(std::move(psi_path)), meminfo_path_(std::move(meminfo_path)) {}

  // Whether the system is short of memory now (reads the files).
  bool warning_now() const;
  // The level to hand to `apply_memory_pressure`, when it changes: 2 when a
  // warning is seen, 0 five seconds after the last one. `warning` is the
  // reading to use (normally `warning_now()`).
  std::optional<std::uint8_t> update(bool warning, Clock::time_point now);
  // Reads, updates and applies to the cache, keeping `keep`.
  void poll(PreviewCache& cache, std::optional<std::uint32_t> keep, Clock::time_point now = Clock::now());

 private:
  std::string psi_path_;
  std::string meminfo_path_;
  std::optional<Clock::time_point> last_warning_;
  std::optional<Clock::time_point> last_read_;
  bool warned_ = false;
};

}  // namespace quorble::render::preview_cache
