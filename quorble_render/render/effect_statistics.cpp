#include "render/effect_statistics.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include <spdlog/spdlog.h>

#include "core/base/log_target.h"

namespace quorble::render {

namespace {

using Clock = std::chrono::steady_clock;

spdlog::logger& pipeline_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::target_logger("quorble_render::render::effect_pipeline");
  return *logger;
}

std::atomic<std::uint64_t> g_hits{0};
std::atomic<std::uint64_t> g_misses{0};
std::atomic<std::uint64_t> g_hash_calls{0};
std::atomic<std::uint64_t> g_hash_ns{0};
std::atomic<std::uint64_t> g_effects{0};
std::atomic<std::uint64_t> g_effect_ns{0};

core::LogThrottle g_cache_logged;
core::LogThrottle g_hash_logged;

double ms(std::uint64_t ns) { return double(ns) / 1.0e6; }

}  // namespace

void count_effect_cache_hit() { g_hits.fetch_add(1, std::memory_order_relaxed); }

std::optional<EffectCacheCounts> count_effect_cache_miss() {
  g_misses.fetch_add(1, std::memory_order_relaxed);
  if (!g_cache_logged.due()) return std::nullopt;
  const EffectCacheCounts c{g_hits.exchange(0, std::memory_order_relaxed),
                            g_misses.exchange(0, std::memory_order_relaxed)};
  if (c.hits != 0 || c.misses != 0) {
    const double rate = double(c.hits) / double(c.hits + c.misses) * 100.0;
    pipeline_log().debug("[PERF] effect cache: hits={}, misses={}, hit_rate={:.1f}%", c.hits, c.misses,
                         rate);
  }
  return c;
}

std::optional<EffectHashCounts> count_effect_hash(std::uint64_t nanoseconds, std::uint64_t effects,
                                                  std::uint64_t effect_nanoseconds) {
  g_hash_calls.fetch_add(1, std::memory_order_relaxed);
  g_hash_ns.fetch_add(nanoseconds, std::memory_order_relaxed);
  g_effects.fetch_add(effects, std::memory_order_relaxed);
  g_effect_ns.fetch_add(effect_nanoseconds, std::memory_order_relaxed);
  if (!g_hash_logged.due()) return std::nullopt;
  const EffectHashCounts c{g_hash_calls.exchange(0, std::memory_order_relaxed),
                           g_hash_ns.exchange(0, std::memory_order_relaxed),
                           g_effects.exchange(0, std::memory_order_relaxed),
                           g_effect_ns.exchange(0, std::memory_order_relaxed)};
  if (c.calls != 0) {
    auto& log = pipeline_log();
    log.debug("[PERF] hash computation: {} calls, total={:.2f}ms, avg={:.2f}µs/call", c.calls,
              ms(c.nanoseconds), double(c.nanoseconds) / 1000.0 / double(c.calls));
    log.debug("[PERF]   effect hash detail: {} effects, total={:.2f}ms, avg={:.2f}µs/effect", c.effects,
              ms(c.effect_nanoseconds),
              c.effects == 0 ? 0.0 : double(c.effect_nanoseconds) / 1000.0 / double(c.effects));
  }
  return c;
}

}  // namespace quorble::render
