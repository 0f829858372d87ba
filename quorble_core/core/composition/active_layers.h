#pragma once

// The timeline of which layers are active, for playback that moves forward
// frame by frame: layer spans become start and end events sorted once, and
// advancing to a later time applies only the events passed since the last
// time. Seeking backwards replays from the first event.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/types/entity.h"

namespace quorble::core {

struct ActiveLayerEntry {
  EntityId layer;
  std::size_t order_index = 0;
  // (start, end) in seconds; none means always active.
  std::optional<std::pair<double, double>> span;
};

struct ActiveLayerEvent {
  double time = 0.0;
  std::size_t order_index = 0;
  EntityId layer;
  bool is_start = true;
};

class ActiveLayerTimeline {
 public:
  // Entries without a span are always active; an entry whose start is not
  // less than its end (NaN included) is never active. Events are ordered by
  // time (IEEE total order), then order index, then start before end.
  ActiveLayerTimeline(const std::vector<ActiveLayerEntry>& entries, bool any_solo);

  void advance_to(double t);

  // Advances to t and fills `out` (emptied first, its storage reused) with
  // the layers active at t and those starting within `window` seconds after
  // it, in order index: media of a layer about to appear can start loading
  // early. A negative or NaN window adds nothing.
  void fill_active_or_starting_within(std::vector<EntityId>& out, double t, double window);

  // (order index, layer), ascending by order index (top layer first).
  const std::vector<std::pair<std::size_t, EntityId>>& active() const { return active_; }
  bool any_solo() const { return any_solo_; }

 private:
  void replay_from_start();

  // Sorted by order index. Vectors, not maps: playback that loops jumps back
  // to the start, and a replay then reuses their storage instead of
  // allocating one node per layer.
  std::vector<std::pair<std::size_t, EntityId>> always_active_;
  std::vector<ActiveLayerEvent> events_;
  std::vector<std::pair<std::size_t, EntityId>> active_;
  // Work list of the look-ahead, kept for its storage.
  std::vector<std::pair<std::size_t, EntityId>> scratch_;
  std::size_t next_event_ = 0;
  std::optional<double> last_time_;
  bool any_solo_ = false;
};

}  // namespace quorble::core
