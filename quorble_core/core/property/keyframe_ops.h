#pragma once

// Keyframes of any property as type-erased records (core/types/keyframe.h),
// listed and applied by property name. The generated keyframe operations of
// components and effects pick the property a name addresses and pass the
// name on unchanged; here the name is used only for its channel suffix
// (".g", "_g", ...), which picks the component of a vector or colour that
// the record's single number stands for.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/base/numeric.h"
#include "core/property/property.h"
#include "core/types/color.h"
#include "core/types/enums.h"
#include "core/types/keyframe.h"

namespace quorble::core {

// A channel suffix: the name's last two bytes are '.' or '_' followed by one
// of r g b a x y z. Nothing for shorter names.
inline std::optional<char> keyframe_channel_suffix(std::string_view name) noexcept {
  if (name.size() < 2) return std::nullopt;
  const char sep = name[name.size() - 2];
  const char c = name.back();
  if (sep != '.' && sep != '_') return std::nullopt;
  switch (c) {
    case 'r': case 'g': case 'b': case 'a': case 'x': case 'y': case 'z':
      return c;
    default:
      return std::nullopt;
  }
}

namespace keyframe_ops_detail {

template <class T>
concept AnimatableEnum = ClosedEnum<T> && AnimatableValue<T>;

// The record's single number for one keyframe value; `letter` is the
// channel letter, 0 for none.
template <class T>
float record_value(const T& v, char letter) {
  if constexpr (std::is_same_v<T, float>) {
    return v;
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return static_cast<float>(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? 1.0f : 0.0f;
  } else if constexpr (AnimatableEnum<T>) {
    return static_cast<float>(enum_index(v));
  } else if constexpr (std::is_same_v<T, Vec2>) {
    return letter == 'y' ? v.y : v.x;
  } else if constexpr (std::is_same_v<T, Color> || std::is_same_v<T, ColorValue>) {
    // r unless the letter names g, b or a.
    return Animatable<T>::get_channel(v, letter != 0 ? letter : 'r');
  } else {
    // Text, paths and style runs have no single number.
    return 0.0f;
  }
}

// The keyframe value a record gives, or nothing when it cannot be applied.
template <class T>
std::optional<T> applied_value(const Property<T>& property, std::optional<char> letter,
                               const Keyframe& k) {
  const float v = k.value;
  if constexpr (std::is_same_v<T, float>) {
    return v;
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return saturating_cast<std::uint32_t>(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    return v >= 0.5f;
  } else if constexpr (AnimatableEnum<T>) {
    if (auto e = enum_from_rounded<T>(v)) return *e;
    if (letter) return property.evaluate(k.time);
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, Vec2>) {
    if (!letter) return Vec2{v, v};
    Vec2 current = property.evaluate(k.time);
    if (*letter == 'x') current.x = v;
    if (*letter == 'y') current.y = v;
    return current;
  } else if constexpr (std::is_same_v<T, Color>) {
    if (!letter) return std::nullopt;
    Color current = property.evaluate(k.time);
    Animatable<Color>::set_channel(current, *letter, v);
    return current;
  } else if constexpr (std::is_same_v<T, ColorValue>) {
    if (k.color_value) return *k.color_value;
    if (!letter) return std::nullopt;
    ColorValue current = property.evaluate(k.time);
    Animatable<ColorValue>::set_channel(current, *letter, v);
    return current;
  } else {
    if (!letter) return std::nullopt;
    return property.evaluate(k.time);
  }
}

}  // namespace keyframe_ops_detail

// Every keyframe as a record, in the property's order; nothing when the
// property has no keyframes. The suffix is read case-insensitively here, and
// ".z"/"_z" count as no suffix.
template <AnimatableValue T>
std::optional<std::vector<Keyframe>> get_keyframes_named(const Property<T>& property,
                                                         std::string_view name) {
  if (!property.has_keyframes()) return std::nullopt;
  // A plain char (0 for none) rather than an optional: GCC's -O2 flow
  // analysis loses track of an optional's engaged flag across the loop below
  // and warns of an uninitialised read that cannot happen.
  char letter = 0;
  if (name.size() >= 2) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const char tail[2] = {lower(name[name.size() - 2]), lower(name.back())};
    letter = keyframe_channel_suffix(std::string_view(tail, 2)).value_or(0);
    if (letter == 'z') letter = 0;
  }
  std::vector<Keyframe> records;
  records.reserve(property.keyframes().size());
  for (const auto& k : property.keyframes()) {
    Keyframe record;
    record.time = k.time;
    record.value = keyframe_ops_detail::record_value(k.value, letter);
    if constexpr (std::is_same_v<T, ColorValue>) record.color_value = k.value;
    record.ease_in = k.ease_in;
    record.ease_out = k.ease_out;
    record.interpolation = k.interpolation;
    records.push_back(std::move(record));
  }
  return records;
}

// Writes one record into the property: the first keyframe within 0.001 s of
// the record's time is replaced whole, otherwise the keyframe is inserted in
// time order. The suffix is read from the name exactly as passed. Answers
// false, changing nothing, when the record does not apply (no suffix where
// one is needed, an enum index out of range) or carries a non-finite time,
// value or easing: such numbers never enter the model.
template <AnimatableValue T>
bool apply_keyframe_named(Property<T>& property, std::string_view name, const Keyframe& k) {
  if (!std::isfinite(k.time) || !std::isfinite(k.value)) return false;
  auto value = keyframe_ops_detail::applied_value(property, keyframe_channel_suffix(name), k);
  if (!value) return false;
  return property.add_keyframe_internal(std::move(*value), k.interpolation, k.time, k.ease_in,
                                        k.ease_out);
}

// What the generated keyframe code of components and effects needs of a
// property field.
template <class P>
concept KeyframeApplicable = requires(P& p, const P& cp, std::string_view name, const Keyframe& k) {
  { get_keyframes_named(cp, name) } -> std::same_as<std::optional<std::vector<Keyframe>>>;
  { apply_keyframe_named(p, name, k) } -> std::same_as<bool>;
};

}  // namespace quorble::core
