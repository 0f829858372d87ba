#pragma once

// GPU time per render-graph node: two timestamps around each node's passes,
// resolved once per frame and read back asynchronously, so results trail
// the frame being drawn and reading never stalls it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "render/gpu_context.h"

namespace quorble::render {

// A render-graph node, as the frame executor numbers them.
using ProfilerNodeId = std::uint64_t;

class GpuProfiler {
 public:
  GpuProfiler(std::shared_ptr<GpuContext> context, std::uint32_t capacity);

  // Frame protocol, in order: reset, start/end around each node, resolve
  // (after recording), submit, then start_mapping.
  void reset_frame();
  void start_node(gpu::CommandEncoder& encoder, ProfilerNodeId node);
  void end_node(gpu::CommandEncoder& encoder, ProfilerNodeId node);
  void resolve(gpu::CommandEncoder& encoder);
  void start_mapping();

  // Milliseconds per node of the last completed read-back.
  std::map<ProfilerNodeId, double> get_latest_results() const;

  bool enabled() const { return enabled_; }
  std::uint32_t next_query() const { return next_query_; }
  bool mapping() const { return state_->mapping; }

  // Durations from raw ticks: s < e and under 1000 ms, else no entry.
  static std::map<ProfilerNodeId, double> durations(
      const std::map<ProfilerNodeId, std::pair<std::uint32_t, std::uint32_t>>& slots,
      std::span<const std::uint64_t> ticks, float period_ns);

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::map<ProfilerNodeId, double> results;
    bool mapping = false;
  };
  std::shared_ptr<GpuContext> context_;
  gpu::QuerySet queries_;
  gpu::Buffer resolve_buffer_;
  gpu::Buffer destination_buffer_;
  std::map<ProfilerNodeId, std::pair<std::uint32_t, std::uint32_t>> slots_;
  std::shared_ptr<Shared> state_ = std::make_shared<Shared>();
  std::uint32_t capacity_ = 0;
  std::uint32_t next_query_ = 0;
  bool enabled_ = false;
};

}  // namespace quorble::render
