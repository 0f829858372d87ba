#pragma once

// One channel of a compound, flag, integer or enum property seen as a float
// property: same keyframe times, easing, interpolation and expression, every
// value turned into one f32. Readers that only know floats (expressions, the
// evaluation plan, the inspector rows) see every property this way. The
// temporary lives for one call and nothing reaches the source.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/property/property.h"
#include "core/types/color.h"
#include "core/types/enums.h"
#include "core/types/text_style.h"

namespace quorble::core {

struct PathStack;
struct MaskSource;
struct Path;
struct ShapeType;

// Values with no numeric channel at all: a channel of them reads as 0.0,
// and without a channel there is no number to read.
template <class T>
concept ChannelFreeValue = std::same_as<T, PathStack> || std::same_as<T, MaskSource>;

// What the float view presents as the zero property: any value without a
// number form (texts, paths, style runs, a shape kind). A channel-suffixed
// name gets a float property of zeros with the field's keyframe times and
// expression, so readers of keyframes and expressions still see them.
template <class T>
concept ZeroChannelValue = ChannelFreeValue<T> || std::same_as<T, TextStyleRuns> ||
                           std::same_as<T, std::string> || std::same_as<T, Path> ||
                           std::same_as<T, ShapeType>;

namespace channel_detail {

// The channel a name ends in ('.' or '_' and a letter, case-insensitive).
inline std::optional<char> trailing_channel(std::string_view name) noexcept {
  if (name.size() < 2) return std::nullopt;
  const char sep = name[name.size() - 2];
  char c = name.back();
  if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (sep != '.' && sep != '_') return std::nullopt;
  switch (c) {
    case 'x': case 'y': case 'z': case 'r': case 'g': case 'b': case 'a':
      return c;
    default:
      return std::nullopt;
  }
}

template <class T>
concept WholeValueScalar =
    std::same_as<T, bool> || std::same_as<T, std::uint32_t> || ClosedEnum<T>;

// A function returning nothing gives true/false (viewed or not) instead.
template <class R>
using ViewResult = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;

}  // namespace channel_detail

// Value types a float view can be made of.
template <class T>
concept ChannelViewable = std::same_as<T, ColorValue> || std::same_as<T, Color> ||
                          std::same_as<T, Vec2> || ZeroChannelValue<T> ||
                          channel_detail::WholeValueScalar<T>;

// A float property mirroring `source`, every value read with `read`.
template <class T, class Read>
Property<float> make_float_track(const Property<T>& source, Read&& read) {
  Property<float> track(read(source.base()));
  std::vector<PropertyKeyframe<float>> keyframes;
  keyframes.reserve(source.keyframes().size());
  for (const auto& k : source.keyframes()) {
    keyframes.push_back({k.time, read(k.value), k.ease_in, k.ease_out, k.interpolation});
  }
  track.set_keyframes(std::move(keyframes));
  track.set_expression(source.expression());
  return track;
}

// Calls `fn` with the float view the name selects and answers its result
// (true for a function that returns nothing); nothing or false (fn not
// called) when the name selects no view for T: a colour,
// paint, vector or number-less name without a channel suffix, or a colour
// named with x, y or z.
template <ChannelViewable T, class Fn>
auto view_property_f32_channel(const Property<T>& source, std::string_view name, Fn&& fn)
    -> channel_detail::ViewResult<std::invoke_result_t<Fn&, const Property<float>&>> {
  using R = std::invoke_result_t<Fn&, const Property<float>&>;
  using Out = channel_detail::ViewResult<R>;
  const std::optional<char> channel = channel_detail::trailing_channel(name);
  auto run = [&](auto read) -> Out {
    const Property<float> track = make_float_track(source, read);
    if constexpr (std::is_void_v<R>) {
      fn(track);
      return true;
    } else {
      return Out(fn(track));
    }
  };
  if constexpr (channel_detail::WholeValueScalar<T>) {
    return run([](const T& v) { return *Animatable<T>::to_f32_scalar(v); });
  } else if constexpr (ZeroChannelValue<T>) {
    if (!channel) return Out{};
    return run([](const T&) { return 0.0f; });
  } else if constexpr (std::same_as<T, Color>) {
    if (channel != 'r' && channel != 'g' && channel != 'b' && channel != 'a') return Out{};
    return run([c = *channel](const T& v) { return Animatable<T>::get_channel(v, c); });
  } else {
    if (!channel) return Out{};
    return run([c = *channel](const T& v) { return Animatable<T>::get_channel(v, c); });
  }
}

}  // namespace quorble::core
