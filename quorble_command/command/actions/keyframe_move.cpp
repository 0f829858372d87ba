#include "command/actions/keyframe_move.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "command/resolve.h"
#include "core/composition/composition.h"
#include "core/property/keyframe.h"

namespace quorble::command {

namespace {

// Pastes `incoming` (at their target times, in clipboard order; moved from)
// onto `track` as if each were put on its own: one within 0.001 s of a
// keyframe already there overwrites the first such keyframe in list order,
// time included; any other is inserted in time order. `overwrote(n, old)`
// hears of each keyframe that incoming keyframe n overwrote. An incoming
// keyframe that is not valid (a number that is not finite, an unknown
// interpolation) changes nothing.
//
// A clipboard of many keyframes is pasted in one pass: keyframes are found
// through millisecond buckets instead of a scan, and the list is sorted
// once, by set_keyframes, at the end.
template <class T, class Overwrote>
void paste_onto_track(core::Property<T>& track, std::vector<core::PropertyKeyframe<T>>&& incoming,
                      Overwrote&& overwrote) {
  using K = core::PropertyKeyframe<T>;
  std::vector<K> list(track.keyframes().begin(), track.keyframes().end());
  list.reserve(list.size() + incoming.size());
  // Two matching times differ by less than a millisecond, so their buckets
  // are neighbours. The bucket is a whole-valued double: no integer
  // conversion can overflow, and where a millisecond is below the times'
  // resolution only equal times match and they share a bucket.
  const auto bucket_of = [](double time) { return std::floor(time * 1000.0); };
  std::unordered_map<double, std::vector<std::size_t>> buckets;
  buckets.reserve(list.size() + incoming.size());
  for (std::size_t i = 0; i < list.size(); ++i) buckets[bucket_of(list[i].time)].push_back(i);
  const auto valid = [](const K& k) {
    return std::isfinite(k.time) && core::Animatable<T>::is_finite(k.value) &&
           core::Animatable<core::Vec2>::is_finite(k.ease_in) &&
           core::Animatable<core::Vec2>::is_finite(k.ease_out) &&
           k.interpolation <= core::InterpolationType::Hold;
  };
  for (std::size_t n = 0; n < incoming.size(); ++n) {
    K& k = incoming[n];
    if (!valid(k)) continue;
    // The first match in list order: the earliest time, then the keyframe
    // that was there first (the sorted list keeps equal times in that order).
    const double b = bucket_of(k.time);
    std::size_t best = list.size();
    for (const double near : {b - 1.0, b, b + 1.0}) {
      const auto it = buckets.find(near);
      if (it == buckets.end()) continue;
      for (const std::size_t i : it->second) {
        if (!core::keyframe_times_match(list[i].time, k.time)) continue;
        if (best == list.size() || list[i].time < list[best].time ||
            (list[i].time == list[best].time && i < best)) {
          best = i;
        }
      }
    }
    if (best != list.size()) {
      overwrote(n, std::as_const(list[best]));
      const double old_bucket = bucket_of(list[best].time);
      list[best] = std::move(k);
      if (const double now = bucket_of(list[best].time); now != old_bucket) {
        std::erase(buckets[old_bucket], best);
        buckets[now].push_back(best);
      }
    } else {
      buckets[b].push_back(list.size());
      list.push_back(std::move(k));
    }
  }
  track.set_keyframes(std::move(list));  // stable by time; every number is finite
}

core::Keyframe to_generic(const core::PropertyKeyframe<float>& k) {
  core::Keyframe out;
  out.time = k.time;
  out.value = k.value;
  out.ease_in = k.ease_in;
  out.ease_out = k.ease_out;
  out.interpolation = k.interpolation;
  return out;
}

core::PropertyKeyframe<float> to_scalar(const core::Keyframe& k, double time) {
  return core::PropertyKeyframe<float>{time, k.value, k.ease_in, k.ease_out, k.interpolation};
}

// A track time that is not finite has no place in a keyframe order; such a
// move is refused as a whole before any track is touched.
CommandResult check_track_times(const std::vector<KeyframeTrack>& tracks) {
  for (const KeyframeTrack& track : tracks) {
    for (const core::Keyframe& k : track.keyframes) {
      if (!std::isfinite(k.time)) return command_error("Keyframe time must be finite");
    }
  }
  return {};
}

}  // namespace

// ---- move ----------------------------------------------------------------------------------

void MoveKeyframesCommand::apply_tracks(core::Composition& composition,
                                        const std::vector<KeyframeTrack>& tracks) {
  for (const KeyframeTrack& track : tracks) {
    const core::PropertyAddress address =
        composition.require_property_address(track.entity_id, track.property_path);
    composition.access_scalar_keyframe_track_mut_address(
        address, [&](core::Property<float>& property) {
          std::vector<core::PropertyKeyframe<float>> list;
          list.reserve(track.keyframes.size());
          for (const core::Keyframe& k : track.keyframes) list.push_back(to_scalar(k, k.time));
          // set_keyframes sorts stably and refuses values that are not
          // finite (the track is then kept as it was).
          return property.set_keyframes(std::move(list));
        });
    composition.increment_property_version_for_address(address);
  }
}

CommandResult MoveKeyframesCommand::execute(core::Composition& composition) {
  if (already_applied) {
    already_applied = false;
    return {};
  }
  if (auto checked = check_track_times(after); !checked) return checked;
  apply_tracks(composition, after);
  return {};
}

CommandResult MoveKeyframesCommand::undo(core::Composition& composition) {
  if (auto checked = check_track_times(before); !checked) return checked;
  apply_tracks(composition, before);
  return {};
}

// ---- paste ---------------------------------------------------------------------------------

std::uint8_t PasteKeyframesCommand::axis_sort_key(std::string_view path) noexcept {
  if (path.size() < 2) return 3;
  const std::string_view tail = path.substr(path.size() - 2);
  if (tail == "_x" || tail == ".x") return 0;
  if (tail == "_y" || tail == ".y") return 1;
  if (tail == "_z" || tail == ".z") return 2;
  return 3;
}

CommandResult PasteKeyframesCommand::execute(core::Composition& composition) {
  if (entries.empty()) return {};
  const bool first = paste_records.empty();
  if (first) before_ = record_layer_stack(composition, entity_id);

  std::vector<const KeyframePasteEntry*> ordered;
  for (const KeyframePasteEntry& entry : entries) ordered.push_back(&entry);
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
    const std::uint8_t ka = axis_sort_key(a->property_path);
    const std::uint8_t kb = axis_sort_key(b->property_path);
    if (ka != kb) return ka < kb;
    return a->property_path < b->property_path;
  });

  const std::uint32_t fps = composition.config.frame_rate;
  for (const KeyframePasteEntry* entry : ordered) {
    const core::PropertyAddress address =
        composition.require_property_address(entity_id, entry->property_path);
    const auto type = composition.get_property_value_type(entity_id, address.stack_property_name());
    std::vector<KeyframePasteRecord> records;
    if (type == core::PropertyValueType::ColorValue) {
      composition.access_color_value_property_by_name(
          entity_id, address.stack_property_name(), [&](core::Property<core::ColorValue>& p) {
            std::vector<core::PropertyKeyframe<core::ColorValue>> incoming;
            std::vector<double> times;
            incoming.reserve(entry->keyframes.size());
            times.reserve(entry->keyframes.size());
            for (const core::Keyframe& k : entry->keyframes) {
              if (!k.color_value) continue;
              const double t = resolve::snap_to_frame(k.time + paste_time, fps);
              incoming.push_back({t, *k.color_value, k.ease_in, k.ease_out, k.interpolation});
              times.push_back(t);
            }
            records.reserve(times.size());
            for (const double t : times) records.push_back({entry->property_path, t, std::nullopt});
            paste_onto_track(p, std::move(incoming),
                             [&](std::size_t n, const core::PropertyKeyframe<core::ColorValue>& r) {
                               // The number of a paint is the red of the colour it shows.
                               records[n].replaced = core::Keyframe{
                                   r.time, core::Animatable<core::ColorValue>::get_channel(r.value, 'r'),
                                   r.value, r.ease_in, r.ease_out, r.interpolation};
                             });
          });
    } else {
      bool found = false;
      composition.access_scalar_keyframe_track_mut_address(
          address, [&](core::Property<float>& track) {
            found = true;
            std::vector<core::PropertyKeyframe<float>> incoming;
            incoming.reserve(entry->keyframes.size());
            for (const core::Keyframe& k : entry->keyframes) {
              incoming.push_back(to_scalar(k, resolve::snap_to_frame(k.time + paste_time, fps)));
            }
            records.reserve(incoming.size());
            for (const auto& k : incoming) records.push_back({entry->property_path, k.time, std::nullopt});
            paste_onto_track(track, std::move(incoming),
                             [&](std::size_t n, const core::PropertyKeyframe<float>& r) {
                               records[n].replaced = to_generic(r);
                             });
            return true;
          });
      if (!found) {
        for (const core::Keyframe& k : entry->keyframes) {
          const double t = resolve::snap_to_frame(k.time + paste_time, fps);
          std::optional<core::Keyframe> record;
          if (const auto list = composition.get_keyframes(entity_id, address.stack_property_name())) {
            for (const core::Keyframe& e : *list) {
              if (core::keyframe_times_match(e.time, t)) {
                record = e;
                break;
              }
            }
          }
          core::Keyframe write = k;
          write.time = t;
          composition.apply_keyframe_address_internal(address, write);
          records.push_back({entry->property_path, t, record});
        }
      }
    }
    if (first) {
      paste_records.reserve(paste_records.size() + records.size());
      for (KeyframePasteRecord& r : records) paste_records.push_back(std::move(r));
    }
    composition.increment_property_version_for_address(address);
  }
  return {};
}

CommandResult PasteKeyframesCommand::undo(core::Composition& composition) {
  // The raw stack from before the first paste: a pasted first keyframe
  // leaves no trace in the stored value, which removing it again would.
  if (before_) restore_layer_stack(composition, entity_id, *before_);
  for (auto it = paste_records.rbegin(); it != paste_records.rend(); ++it) {
    composition.increment_property_version_for_address(
        composition.require_property_address(entity_id, it->property_path));
  }
  return {};
}

}  // namespace quorble::command
