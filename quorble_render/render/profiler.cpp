#include "render/profiler.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorble::render {

GpuProfiler::GpuProfiler(std::shared_ptr<GpuContext> context, std::uint32_t capacity)
    : context_(std::move(context)), capacity_(capacity) {
  const auto& device = context_->device;
  enabled_ = device.features().contains(gpu::Feature::TimestampQueryInsideEncoders) && capacity_ > 0;
  if (enabled_) {
    auto q = device.create_query_set({"Gpu Profiler Query Set", gpu::QueryType::Timestamp, capacity_});
    if (q) queries_ = *q;
    enabled_ = bool(queries_);
  }
  const std::uint64_t bytes = std::uint64_t{std::max(capacity_, 1u)} * 8;
  if (auto b = device.create_buffer({"Gpu Profiler Resolve Buffer", bytes,
                                     gpu::BufferUsage::QueryResolve | gpu::BufferUsage::CopySrc}))
    resolve_buffer_ = *b;
  if (auto b = device.create_buffer({"Gpu Profiler Destination Buffer", bytes,
                                     gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst}))
    destination_buffer_ = *b;
  enabled_ = enabled_ && resolve_buffer_ && destination_buffer_;
}

void GpuProfiler::reset_frame() {
  slots_.clear();
  next_query_ = 0;
}

void GpuProfiler::start_node(gpu::CommandEncoder& encoder, const core::RenderNodeId& node) {
  if (!enabled_ || next_query_ + 2 >= capacity_) return;
  slots_[node] = {next_query_, next_query_ + 1};
  const std::uint32_t query = next_query_;
  next_query_ += 2;
  (void)encoder.write_timestamp(queries_, query);
}

void GpuProfiler::end_node(gpu::CommandEncoder& encoder, const core::RenderNodeId& node) {
  if (!enabled_) return;
  if (auto it = slots_.find(node); it != slots_.end())
    (void)encoder.write_timestamp(queries_, it->second.second);
}

void GpuProfiler::resolve(gpu::CommandEncoder& encoder) {
  // While the last copy is still being read back this frame's ticks could
  // not be copied, so they are not resolved either.
  if (!enabled_ || next_query_ == 0 || mapping()) return;
  if (!encoder.resolve_query_set(queries_, 0, next_query_, resolve_buffer_, 0)) return;
  if (encoder.copy_buffer_to_buffer(resolve_buffer_, 0, destination_buffer_, 0,
                                    std::uint64_t{next_query_} * 8))
    copied_ = slots_;
}

GpuProfiler::Results GpuProfiler::durations(const Slots& slots,
                                            std::span<const std::uint64_t> ticks,
                                            float period_ns) {
  Results out;
  for (const auto& [node, pair] : slots) {
    if (pair.first >= ticks.size() || pair.second >= ticks.size()) continue;
    const std::uint64_t s = ticks[pair.first], e = ticks[pair.second];
    if (!(s < e)) continue;
    const double ms = double(period_ns) * double(e - s) / 1000000.0;
    if (ms < 1000.0) out[node] = ms;
  }
  return out;
}

void GpuProfiler::start_mapping() {
  if (!enabled_ || next_query_ == 0 || mapping() || !copied_) return;
  state_->mapping.store(true, std::memory_order_release);
  auto slots = std::move(*copied_);
  copied_.reset();
  auto state = state_;
  auto buffer = destination_buffer_;
  const float period = context_->timestamp_period;
  auto requested = buffer.map_async(
      gpu::MapMode::Read, 0, 0, [state, slots = std::move(slots), buffer, period](gpu::Result<void> r) {
        if (r) {
          std::vector<std::uint64_t> ticks(buffer.size() / 8);
          if (auto range = buffer.mapped_range()) std::memcpy(ticks.data(), range->data(), ticks.size() * 8);
          std::lock_guard lock(state->mutex);
          state->results = durations(slots, ticks, period);
          buffer.unmap();
        }
        state->mapping.store(false, std::memory_order_release);
      });
  if (!requested) state_->mapping.store(false, std::memory_order_release);
}

GpuProfiler::Results GpuProfiler::get_latest_results() const {
  std::lock_guard lock(state_->mutex);
  return state_->results;
}

}  // namespace quorble::render
