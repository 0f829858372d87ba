#include "core/composition/active_layers.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace quorble::core {
namespace {

using ActiveList = std::vector<std::pair<std::size_t, EntityId>>;

ActiveList::iterator active_layers_position_of(ActiveList& list, std::size_t order_index) {
  return std::lower_bound(list.begin(), list.end(), order_index,
                          [](const auto& entry, std::size_t i) { return entry.first < i; });
}

// Sets the layer at that order index, replacing any there.
void put(ActiveList& list, std::size_t order_index, EntityId layer) {
  const auto it = active_layers_position_of(list, order_index);
  if (it != list.end() && it->first == order_index) {
    it->second = layer;
  } else {
    list.insert(it, {order_index, layer});
  }
}

}  // namespace

ActiveLayerTimeline::ActiveLayerTimeline(const std::vector<ActiveLayerEntry>& entries,
                                         bool any_solo)
    : any_solo_(any_solo) {
  for (const ActiveLayerEntry& entry : entries) {
    if (!entry.span) {
      // The first entry of an order index is kept, as a map's emplace did.
      const auto it = active_layers_position_of(always_active_, entry.order_index);
      if (it == always_active_.end() || it->first != entry.order_index) {
        always_active_.insert(it, {entry.order_index, entry.layer});
      }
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
      put(active_, event.order_index, event.layer);
    } else if (const auto it = active_layers_position_of(active_, event.order_index);
               it != active_.end() && it->first == event.order_index) {
      active_.erase(it);
    }
  }
  last_time_ = t;
}

void ActiveLayerTimeline::fill_active_or_starting_within(std::vector<EntityId>& out, double t,
                                                         double window) {
  advance_to(t);
  scratch_.assign(active_.begin(), active_.end());
  const double end = t + std::fmax(window, 0.0);
  // The events not applied yet are those after t, in time order.
  for (std::size_t i = next_event_; i < events_.size() && !(events_[i].time > end); ++i) {
    const ActiveLayerEvent& event = events_[i];
    if (event.is_start && event.time > t) scratch_.emplace_back(event.order_index, event.layer);
  }
  std::stable_sort(scratch_.begin(), scratch_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  scratch_.erase(std::unique(scratch_.begin(), scratch_.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 scratch_.end());
  out.clear();
  for (const auto& [index, layer] : scratch_) out.push_back(layer);
}

}  // namespace quorble::core
