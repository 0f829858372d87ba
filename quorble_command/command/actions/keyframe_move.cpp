#include "command/actions/keyframe_move.h"

#include <algorithm>
#include <cmath>

#include "command/resolve.h"
#include "core/composition/composition.h"
#include "core/property/keyframe.h"

namespace quorble::command {

namespace {

// Writes `k` over the track's first keyframe at its time, or inserts it in
// time order; answers the keyframe that stood there.
template <class T>
std::optional<core::PropertyKeyframe<T>> put_keyframe(core::Property<T>& track,
                                                      core::PropertyKeyframe<T> k) {
  std::vector<core::PropertyKeyframe<T>> list(track.keyframes().begin(), track.keyframes().end());
  std::optional<core::PropertyKeyframe<T>> replaced;
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) {
    return core::keyframe_times_match(e.time, k.time);
  });
  if (it != list.end()) {
    replaced = *it;
    *it = std::move(k);
  } else {
    list.push_back(std::move(k));
  }
  track.set_keyframes(std::move(list));
  return replaced;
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
            for (const core::Keyframe& k : entry->keyframes) {
              if (!k.color_value) continue;
              const double t = resolve::snap_to_frame(k.time + paste_time, fps);
              auto replaced = put_keyframe(
                  p, core::PropertyKeyframe<core::ColorValue>{t, *k.color_value, k.ease_in,
                                                              k.ease_out, k.interpolation});
              std::optional<core::Keyframe> record;
              if (replaced) {
                record = core::Keyframe{replaced->time,          0.0f,
                                        replaced->value,         replaced->ease_in,
                                        replaced->ease_out,      replaced->interpolation};
              }
              records.push_back({entry->property_path, t, record});
            }
          });
    } else {
      bool found = false;
      composition.access_scalar_keyframe_track_mut_address(
          address, [&](core::Property<float>& track) {
            found = true;
            for (const core::Keyframe& k : entry->keyframes) {
              const double t = resolve::snap_to_frame(k.time + paste_time, fps);
              auto replaced = put_keyframe(track, to_scalar(k, t));
              std::optional<core::Keyframe> record;
              if (replaced) record = to_generic(*replaced);
              records.push_back({entry->property_path, t, record});
            }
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
