#pragma once

// Editing one channel of a colour, paint or 2-D vector property as a float
// property, then merging the edited track back. Keyframe commands, easing
// drags, expression edits and value edits work on one number at a time;
// the merge keeps the other channels, follows keyframes whose time the
// editor moved (matched by the times recorded before the edit) and creates
// keyframes the editor added. It never removes a keyframe.

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/component_macros/channel_view.h"
#include "core/component_macros/property_name.h"
#include "core/property/property.h"
#include "core/types/color.h"

namespace quorble::core {

template <class T>
concept ChannelWritable =
    std::same_as<T, Vec2> || std::same_as<T, Color> || std::same_as<T, ColorValue>;

namespace channel_detail {

inline constexpr std::size_t kNoSource = static_cast<std::size_t>(-1);

// Merges `track` (channel `channel` of `property`) back into `property`.
// `source[i]` is the position in the property's keyframe list that track
// keyframe i came from, or kNoSource for a keyframe the editor created; a
// position names one keyframe at most once. Pairing by position in the
// property, never by the track's own order, lets an edit that adds a
// keyframe before others or moves one past another keep every keyframe's
// other channels with it. A created keyframe within 0.001 s of a keyframe
// no track keyframe came from updates that one; otherwise it is added,
// its other channels taken from the property's value at its time before
// the edit. No keyframe is removed. Letters the value type lacks write no
// values; times, easing and interpolation still merge. Track keyframes
// with non-finite numbers are left out: they never enter the model.
template <ChannelWritable T>
void merge_channel(Property<T>& property, Property<float>&& track, char channel,
                   std::vector<std::size_t> source) {
  using K = PropertyKeyframe<T>;
  // `property` stays as it was until the end, so a created keyframe reads
  // the field as it stood before the edit.
  std::vector<K> keys(property.keyframes().begin(), property.keyframes().end());
  std::vector<bool> taken(keys.size(), false);
  for (std::size_t s : source) {
    if (s < keys.size()) taken[s] = true;
  }

  const auto finite_keyframe = [](const PropertyKeyframe<float>& k) {
    return std::isfinite(k.time) && std::isfinite(k.value) && std::isfinite(k.ease_in.x) &&
           std::isfinite(k.ease_in.y) && std::isfinite(k.ease_out.x) &&
           std::isfinite(k.ease_out.y);
  };
  const auto edited = track.keyframes();
  std::vector<K> added;
  for (std::size_t i = 0; i < edited.size(); ++i) {
    const PropertyKeyframe<float>& e = edited[i];
    if (!finite_keyframe(e)) continue;
    std::size_t at = i < source.size() ? source[i] : kNoSource;
    if (at >= keys.size()) {
      at = kNoSource;
      for (std::size_t j = 0; j < keys.size(); ++j) {
        if (!taken[j] && keyframe_times_match(keys[j].time, e.time)) {
          taken[j] = true;
          at = j;
          break;
        }
      }
    }
    if (at != kNoSource) {
      K& k = keys[at];
      k.time = e.time;
      k.ease_in = e.ease_in;
      k.ease_out = e.ease_out;
      k.interpolation = e.interpolation;
      Animatable<T>::set_channel(k.value, channel, e.value);
      continue;
    }
    T value = property.evaluate(e.time);
    Animatable<T>::set_channel(value, channel, e.value);
    added.push_back(K{e.time, std::move(value), e.ease_in, e.ease_out, e.interpolation});
  }
  for (K& k : added) keys.push_back(std::move(k));

  T base = property.base();
  Animatable<T>::set_channel(base, channel, track.base());
  property.set_base(std::move(base));
  property.set_expression(track.expression());
  property.set_keyframes(std::move(keys));  // stable sort by time; every time is finite
}

}  // namespace channel_detail

// Merges `track` (channel `channel` of `property`, made when the property's
// keyframes had the times `recorded`: track keyframe i came from the
// keyframe that stood at recorded[i], NaN for one the editor created) back
// into `property`, as channel_detail::merge_channel does.
template <ChannelWritable T>
void write_back_channel(Property<T>& property, Property<float>&& track, char channel,
                        std::span<const double> recorded) {
  const auto keys = property.keyframes();
  std::vector<bool> taken(keys.size(), false);
  std::vector<std::size_t> source(recorded.size(), channel_detail::kNoSource);
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    if (!std::isfinite(recorded[i])) continue;
    for (std::size_t j = 0; j < keys.size(); ++j) {
      if (!taken[j] && keyframe_times_match(keys[j].time, recorded[i])) {
        taken[j] = true;
        source[i] = j;
        break;
      }
    }
  }
  channel_detail::merge_channel(property, std::move(track), channel, std::move(source));
}

inline void write_back_vec2_channel(Property<Vec2>& p, Property<float>&& track, char channel,
                                    std::span<const double> recorded) {
  write_back_channel(p, std::move(track), channel, recorded);
}
inline void write_back_color_channel(Property<Color>& p, Property<float>&& track, char channel,
                                     std::span<const double> recorded) {
  write_back_channel(p, std::move(track), channel, recorded);
}
inline void write_back_color_value_channel(Property<ColorValue>& p, Property<float>&& track,
                                           char channel, std::span<const double> recorded) {
  write_back_channel(p, std::move(track), channel, recorded);
}

// For each keyframe of an edited track, the position of the keyframe it
// came from (`sources`: time and channel value before the edit, in the
// property's order), or kNoSource for a keyframe the editor created. The track is
// sorted by time, so after a move or an insert its positions no longer line
// up with the sources. Matching runs in three passes, each over what the
// earlier ones left:
//   1. an unchanged time (a value edit, or an untouched keyframe);
//   2. an equal channel value (a keyframe moved without a value change);
//   3. position: the remaining track keyframes and the remaining sources,
//      both in time order, pair up one to one (a keyframe moved and
//      re-valued in one edit, as a positional write-back would take it).
// Track keyframes left over after that are new. Each pass takes candidates
// in time order, so where an edit is ambiguous (keyframes with equal channel
// values moved past each other) the other channels keep their time order:
// the earliest edited keyframe takes the earliest source's other channels.
inline std::vector<std::size_t> match_track_to_sources(
    std::span<const PropertyKeyframe<float>> edited,
    std::span<const std::pair<double, float>> sources) {
  std::vector<std::size_t> matched(edited.size(), channel_detail::kNoSource);
  std::vector<bool> used(sources.size(), false);
  std::vector<bool> done(edited.size(), false);
  const auto assign = [&](auto&& same) {
    for (std::size_t i = 0; i < edited.size(); ++i) {
      if (done[i]) continue;
      for (std::size_t j = 0; j < sources.size(); ++j) {
        if (used[j] || !same(edited[i], sources[j])) continue;
        used[j] = true;
        done[i] = true;
        matched[i] = j;
        break;
      }
    }
  };
  assign([](const PropertyKeyframe<float>& e, const std::pair<double, float>& s) {
    return keyframe_times_match(e.time, s.first);
  });
  assign([](const PropertyKeyframe<float>& e, const std::pair<double, float>& s) {
    return e.value == s.second;
  });
  assign([](const PropertyKeyframe<float>&, const std::pair<double, float>&) { return true; });
  return matched;
}

// Lets `fn` edit the channel the name selects (colour and paint names always
// select one, red by default; a vector name selects x or y by its suffix)
// as a float property, then writes the edit back. False, with `fn` not
// called and nothing changed, when no channel is selected. A vector name
// ending in ".z" is declined: a 2-D vector has no z, and accepting the edit
// would silently drop its values.
template <ChannelWritable T, class Fn>
bool access_property_f32_channel(Property<T>& property, std::string_view name, Fn&& fn) {
  constexpr bool kColor = !std::same_as<T, Vec2>;
  const std::optional<char> channel = detect_f32_channel_suffix(name, kColor);
  if (!channel || (!kColor && *channel == 'z')) return false;
  const auto channel_of = [c = *channel](const T& v) { return Animatable<T>::get_channel(v, c); };
  std::vector<std::pair<double, float>> sources;
  sources.reserve(property.keyframes().size());
  for (const auto& k : property.keyframes()) sources.emplace_back(k.time, channel_of(k.value));
  Property<float> track = make_float_track(property, channel_of);
  fn(track);
  std::vector<std::size_t> source = match_track_to_sources(track.keyframes(), sources);
  channel_detail::merge_channel(property, std::move(track), *channel, std::move(source));
  return true;
}

}  // namespace quorble::core
