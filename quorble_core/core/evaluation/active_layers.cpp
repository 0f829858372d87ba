#include "core/evaluation/active_layers.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace quorble::core {

ActiveLayerTimeline::ActiveLayerTimeline(const std::vector<ActiveLayerEntry>& entries,
                                         bool any_solo)
    : any_solo_(any_solo) {
  for (const ActiveLayerEntry& entry : entries) {
    if (!entry.span) {
      always_active_.emplace(entry.order_index, entry.layer);
      continue;
    }
    const auto [start, end] = *entry.span;
    if (!(start < end)) continue;
    events_.push_back({start, entry.order_index, entry.layer, true});
    events_.push_back({end, entry.order_index, entry.layer, false});
  }
  // strong_order is a total order over doubles, so NaN times cannot break
  // the sort.
  std::stable_sort(events_.begin(), events_.end(),
                   [](const ActiveLayerEvent& a, const ActiveLayerEvent& b) {
                     if (const auto c = std::strong_order(a.time, b.time); c != 0) return c < 0;
                     if (a.order_index != b.order_index) return a.order_index < b.order_index;
                     return a.is_start && !b.is_start;
                   });
  replay_from_start();
}

void ActiveLayerTimeline::replay_from_start() {
  active_ = always_active_;
  next_event_ = 0;
}

void ActiveLayerTimeline::advance_to(double t) {
  // A NaN time lies in no span, so only the always-active layers answer;
  // it is not remembered, since no later time compares with it and the
  // next call would otherwise go on from the state of an earlier time.
  if (std::isnan(t)) {
    replay_from_start();
    last_time_.reset();
    return;
  }
  if (!last_time_ || t < *last_time_) replay_from_start();
  while (next_event_ < events_.size() && t >= events_[next_event_].time) {
    const ActiveLayerEvent& event = events_[next_event_++];
    if (event.is_start) {
      active_[event.order_index] = event.layer;
    } else {
      active_.erase(event.order_index);
    }
  }
  last_time_ = t;
}

}  // namespace quorble::core
