#pragma once

// The arithmetic the preview-cache coordination shares between the frame
// render, the maintenance between frames and the prerender step, and the
// diagnostics visit that reports what the cache did while the editor
// showed one composition.

#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include "app/pacing.h"

namespace quorble::app {

// How far ahead of the playhead the cache is validated, preloaded and
// prerendered, and how far preloading first goes.
inline constexpr double kCacheLookAheadSeconds = 15.0;

// a + b, at most the largest u32.
std::uint32_t saturating_frame_add(std::uint32_t a, std::uint64_t b);
// ⌈seconds × fps⌉ frames.
std::uint64_t frames_in(double seconds, double fps);
// The composition's frame count: ⌈max(duration, 0) × fps⌉ (saturating).
std::uint32_t composition_frame_count(double duration, double fps);
// The end (exclusive) of the look-ahead window from the playhead frame:
// min(frame count, playhead + ⌈15 × fps⌉).
std::uint32_t look_ahead_end(double duration, double fps, std::uint32_t playhead);
// The preload window's end: one second after the playhead while the cursor
// has not passed it, then the full look-ahead.
std::uint32_t preload_window_end(double fps, std::uint32_t playhead, std::uint32_t cursor);

// One visit: the time the editor shows one composition, at most 3 s. Only
// made while cache diagnostics are on.
struct CacheDiagnosticVisit {
  static constexpr std::size_t kCounters = 17;
  std::optional<std::uint32_t> composition;
  Instant started;
  std::set<std::uint32_t> checked;
  std::set<std::uint32_t> disk_matched_before_prerender;
  std::set<std::uint32_t> prerender_requested;
  std::array<std::uint64_t, kCounters> counters{};

  // The preview cache's diagnostic counters now, in the visit's order.
  static std::array<std::uint64_t, kCounters> read_counters();
  // Writes the visit's line (target "quorble.cache_diag").
  static void finish(CacheDiagnosticVisit visit, Instant end);
};

}  // namespace quorble::app
