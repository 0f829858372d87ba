#pragma once

// Process-wide counters of effect stack application, shared by every
// renderer: processed-texture cache hits and misses, and the calls and time
// spent computing effect hashes. They are logged at debug level at most once
// per second ("[PERF] ..."), and reset whenever they are logged.

#include <cstdint>
#include <optional>

namespace quorble::render {

struct EffectCacheCounts {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
};

struct EffectHashCounts {
  std::uint64_t calls = 0;
  std::uint64_t nanoseconds = 0;
  std::uint64_t effects = 0;
  std::uint64_t effect_nanoseconds = 0;
};

void count_effect_cache_hit();
// Counts a miss, then logs and resets both counts when a second has passed
// since they were last logged (or they never were). Returns what was read
// when they were logged.
std::optional<EffectCacheCounts> count_effect_cache_miss();

// One effect hash: its whole time and the evaluations of its effects. Logs
// and resets the hash counts under the same once-a-second rule.
std::optional<EffectHashCounts> count_effect_hash(std::uint64_t nanoseconds, std::uint64_t effects,
                                                  std::uint64_t effect_nanoseconds);

}  // namespace quorble::render
