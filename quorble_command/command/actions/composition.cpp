#include "command/actions/composition.h"

#include <algorithm>
#include <cmath>

namespace quorble::command {

namespace {

void write_config(core::Composition& composition, const core::CompositionConfig& config) {
  composition.config = config;
  composition.version_tracker.increment_global_version();
  composition.clear_render_caches();
}

// Ends clamped into [0, duration]; an empty or non-finite range is none.
WorkArea normalize(const WorkArea& range, double duration) {
  if (!range) return std::nullopt;
  const double limit = std::isfinite(duration) && duration >= 0.0 ? duration : 0.0;
  const double start = std::clamp(range->first, 0.0, limit);
  const double end = std::clamp(range->second, 0.0, limit);
  if (!std::isfinite(range->first) || !std::isfinite(range->second) || !(start < end)) {
    return std::nullopt;
  }
  return std::pair(start, end);
}

bool valid(const std::pair<double, double>& range, double duration) {
  const auto [start, end] = range;
  return std::isfinite(start) && end > start && start >= 0.0 && std::isfinite(end) &&
         end <= duration;
}

}  // namespace

CommandResult SetCompositionConfigCommand::execute(core::Composition& composition) {
  if (!previous_config) previous_config = composition.config;
  if (composition.config != config) write_config(composition, config);
  return {};
}

CommandResult SetCompositionConfigCommand::undo(core::Composition& composition) {
  if (previous_config && *previous_config != composition.config) {
    write_config(composition, *previous_config);
  }
  return {};
}

bool SetCompositionConfigCommand::can_merge_with(const Command& later) const {
  return command_as<SetCompositionConfigCommand>(later) != nullptr;
}

void SetCompositionConfigCommand::merge_with(CommandPtr later) {
  if (const auto* other = command_as<SetCompositionConfigCommand>(*later)) config = other->config;
}

CommandResult SetCompositionWorkAreaCommand::execute(core::Composition& composition) {
  if (work_area && !valid(*work_area, composition.config.duration)) {
    return command_error("Invalid composition work area");
  }
  if (!previous) previous = std::pair(composition.in_out_range, composition.loop_enabled);
  const WorkArea range = normalize(work_area, composition.config.duration);
  if (range == composition.in_out_range && loop_enabled == composition.loop_enabled) {
    changed = false;
    return {};
  }
  composition.in_out_range = range;
  composition.loop_enabled = loop_enabled;
  changed = true;
  return {};
}

CommandResult SetCompositionWorkAreaCommand::undo(core::Composition& composition) {
  if (!previous) return {};
  const WorkArea range = normalize(previous->first, composition.config.duration);
  composition.in_out_range = range;
  composition.loop_enabled = previous->second;
  return {};
}

}  // namespace quorble::command
