#pragma once

// Value types that only effects hold: the radial blur's kind, the particle
// shape, the text animator's five choices. Each is
// animatable (it switches at the eased midpoint) and has a property JSON form
// (effect_value_types.cpp instantiates the readers and writers; the mask's source is in core/components/mask.h).

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/hash.h"
#include "core/components/mask.h"
#include "core/types/animatable.h"
#include "core/types/enums.h"

namespace quorble::core {

enum class RadialBlurType : std::uint8_t { Zoom, Spin };
enum class ParticleShape : std::uint8_t { Circle, Square, Triangle, Star };
enum class TextAnimatorUnit : std::uint8_t { Characters, Words, Lines };
enum class TextSelectorRangeUnits : std::uint8_t { Percentage, Index };
enum class TextSelectorMode : std::uint8_t { Add, Subtract, Intersect };
enum class TextAnimatorShape : std::uint8_t {
  Linear, Square, RampUp, RampDown, Triangle, Round, Smooth, Random,
};
enum class TextAnimatorOrder : std::uint8_t { Forward, Reverse, FromCenter, Random };

#define QUORBLE_EFFECT_ENUM_INFO(E, ...)                                           \
  template <>                                                                      \
  struct EnumInfo<E> {                                                             \
    static constexpr std::string_view kTypeName = #E;                              \
    static constexpr auto kNames = std::to_array<std::string_view>({__VA_ARGS__}); \
    static constexpr auto kWritten = kNames;                                       \
    static constexpr auto kAccepted = enum_detail::accept_all(kNames);             \
  };                                                                               \
  template <>                                                                      \
  struct Animatable<E> : EnumAnimatable<E> {                                       \
    static std::optional<E> from_lua_value(lua_State* L, int index);               \
  }

QUORBLE_EFFECT_ENUM_INFO(RadialBlurType, "Zoom", "Spin");
QUORBLE_EFFECT_ENUM_INFO(ParticleShape, "Circle", "Square", "Triangle", "Star");
QUORBLE_EFFECT_ENUM_INFO(TextAnimatorUnit, "Characters", "Words", "Lines");
QUORBLE_EFFECT_ENUM_INFO(TextSelectorRangeUnits, "Percentage", "Index");
QUORBLE_EFFECT_ENUM_INFO(TextSelectorMode, "Add", "Subtract", "Intersect");
QUORBLE_EFFECT_ENUM_INFO(TextAnimatorShape, "Linear", "Square", "RampUp", "RampDown", "Triangle",
                         "Round", "Smooth", "Random");
QUORBLE_EFFECT_ENUM_INFO(TextAnimatorOrder, "Forward", "Reverse", "FromCenter", "Random");

#undef QUORBLE_EFFECT_ENUM_INFO

static_assert(AnimatableValue<RadialBlurType>);

}  // namespace quorble::core
