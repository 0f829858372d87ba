#pragma once

// GPU time per render-graph node: two timestamps around each node's passes,
// resolved once per frame and read back asynchronously, so results trail
// the frame being drawn and reading never stalls it. Without timestamp
// queries on the device the profiler does nothing and has no results.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "core/render_graph.h"
#include "render/gpu_context.h"

namespace quorble::render {

class GpuProfiler {
 public:
  using Slots = std::unordered_map<core::RenderNodeId, std::pair<std::uint32_t, std::uint32_t>,
                                   core::RenderNodeIdHash>;
  using Results = std::unordered_map<core::RenderNodeId, double, core::RenderNodeIdHash>;

  GpuProfiler(std::shared_ptr<GpuContext> context, std::uint32_t capacity);

  // Frame protocol, in order: reset, start/end around each node, resolve
  // (after recording), submit, then start_mapping.
  void reset_frame();
  void start_node(gpu::CommandEncoder& encoder, const core::RenderNodeId& node);
  void end_node(gpu::CommandEncoder& encoder, const core::RenderNodeId& node);
  void resolve(gpu::CommandEncoder& encoder);
  void start_mapping();

  // Milliseconds per node of the last completed read-back.
  Results get_latest_results() const;

  bool enabled() const { return enabled_; }
  std::uint32_t next_query() const { return next_query_; }
  bool mapping() const { return state_->mapping.load(std::memory_order_acquire); }

  // Durations from raw ticks: s < e and under 1000 ms, else no entry.
  static Results durations(const Slots& slots, std::span<const std::uint64_t> ticks,
                           float period_ns);

 private:
  // Shared with the read-back completion, which runs on whichever thread
  // polls the device.
  struct Shared {
    mutable std::mutex mutex;
    Results results;
    std::atomic<bool> mapping{false};
  };
  std::shared_ptr<GpuContext> context_;
  gpu::QuerySet queries_;
  gpu::Buffer resolve_buffer_;
  gpu::Buffer destination_buffer_;
  Slots slots_;
  // The slots whose ticks the last resolve copied into the destination
  // buffer and no read-back has taken yet. A frame whose copy was skipped
  // (a read-back was in flight) leaves none, so its slots are never paired
  // with an earlier frame's ticks.
  std::optional<Slots> copied_;
  std::shared_ptr<Shared> state_ = std::make_shared<Shared>();
  std::uint32_t capacity_ = 0;
  std::uint32_t next_query_ = 0;
  bool enabled_ = false;
};

}  // namespace quorble::render
