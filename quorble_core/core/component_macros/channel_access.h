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

// Merges `track` (channel `channel` of `property`, made when the property's
// keyframes had the times `recorded`) back into `property`. Letters the value
// type lacks write no values; times, easing and interpolation still merge.
// Track keyframes with non-finite numbers are left out: they never enter the
// model.
template <ChannelWritable T>
void write_back_channel(Property<T>& property, Property<float>&& track, char channel,
                        std::span<const double> recorded) {
  using K = PropertyKeyframe<T>;
  T base = property.base();
  Animatable<T>::set_channel(base, channel, track.base());
  property.set_base(std::move(base));
  property.set_expression(track.expression());

  std::vector<K> keys(property.keyframes().begin(), property.keyframes().end());
  const auto find = [&keys](double time) -> K* {
    for (K& k : keys) {
      if (keyframe_times_match(k.time, time)) return &k;
    }
    return nullptr;
  };
  const auto finite_keyframe = [](const PropertyKeyframe<float>& k) {
    return std::isfinite(k.time) && std::isfinite(k.value) && std::isfinite(k.ease_in.x) &&
           std::isfinite(k.ease_in.y) && std::isfinite(k.ease_out.x) &&
           std::isfinite(k.ease_out.y);
  };

  const auto edited = track.keyframes();
  for (std::size_t i = 0; i < edited.size(); ++i) {
    const PropertyKeyframe<float>& e = edited[i];
    if (!finite_keyframe(e)) continue;
    if (K* k = find(i < recorded.size() ? recorded[i] : e.time)) {
      k->time = e.time;
      k->ease_in = e.ease_in;
      k->ease_out = e.ease_out;
      k->interpolation = e.interpolation;
      Animatable<T>::set_channel(k->value, channel, e.value);
      continue;
    }
    // Created keyframe: the property's value there, with the channel replaced.
    Property<T> current(property.base());
    current.set_keyframes(keys);
    T value = current.evaluate(e.time);
    Animatable<T>::set_channel(value, channel, e.value);
    K created{e.time, std::move(value), e.ease_in, e.ease_out, e.interpolation};
    if (K* k = find(e.time)) {
      *k = std::move(created);
    } else {
      keys.push_back(std::move(created));
      std::stable_sort(keys.begin(), keys.end(),
                       [](const K& a, const K& b) { return a.time < b.time; });
    }
  }
  property.set_keyframes(std::move(keys));  // stable sort by time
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

// For each keyframe of an edited track, the time of the keyframe it came
// from (`sources`: time and channel value before the edit, in the
// property's order), or NaN for a keyframe the editor created. The track is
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
inline std::vector<double> match_track_to_sources(
    std::span<const PropertyKeyframe<float>> edited,
    std::span<const std::pair<double, float>> sources) {
  std::vector<double> matched(edited.size(), std::numeric_limits<double>::quiet_NaN());
  std::vector<bool> used(sources.size(), false);
  std::vector<bool> done(edited.size(), false);
  const auto assign = [&](auto&& same) {
    for (std::size_t i = 0; i < edited.size(); ++i) {
      if (done[i]) continue;
      for (std::size_t j = 0; j < sources.size(); ++j) {
        if (used[j] || !same(edited[i], sources[j])) continue;
        used[j] = true;
        done[i] = true;
        matched[i] = sources[j].first;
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
  const std::vector<double> recorded = match_track_to_sources(track.keyframes(), sources);
  write_back_channel(property, std::move(track), *channel, recorded);
  return true;
}

}  // namespace quorble::core
