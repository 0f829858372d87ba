#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>
#include <tl/expected.hpp>

#include "core/base/json_read.h"
#include "core/property/interpolation.h"
#include "core/types/animatable.h"

// The closed value enums without payloads. Each is one byte holding the
// variant index; the index order is stored in projects and presets, fixes the
// scalar view of the animatable ones and orders the names in error messages.
//
// JSON form: a variant is written as a string of its capitalised name
// ("SoftLight"); readers also take {"SoftLight": null}, compare names
// byte for byte and accept no numbers, because stored projects, presets and
// clipboard payloads were written that way.

namespace quorble::core {

enum class BlendMode : std::uint8_t {
  Normal,
  Add,
  Multiply,
  Screen,
  Overlay,
  SoftLight,
  HardLight,
  Difference,
  Exclusion,
  ColorDodge,
  ColorBurn,
  Darken,
  Lighten,
  Subtract,
  Hue,
  Saturation,
  Color,
  Luminosity,
};

enum class MaskMode : std::uint8_t { Alpha, Luminance, InverseAlpha, InverseLuminance };

// Two caps only: there is no square cap.
enum class StrokeLineCap : std::uint8_t { Butt, Round };

enum class StrokeLineJoin : std::uint8_t { Miter, Round, Bevel };

enum class GradientType : std::uint8_t { Linear, Radial };

enum class TextAlign : std::uint8_t { Left, Center, Right };

enum class TextLayoutMode : std::uint8_t { Horizontal, Vertical };

enum class TextVerticalAlign : std::uint8_t { FontCenter, Baseline, GlyphCenter };

enum class TextGradientScope : std::uint8_t { WholeText, EachCharacter };

// The kind of a colour value (ColorValue). Unlike GradientType it has Solid.
enum class ColorStyle : std::uint8_t { Solid, Linear, Radial };

// Boolean operation of a path stack item; unrelated to BlendMode's Add and
// Subtract.
enum class PathOperation : std::uint8_t { Add, Subtract, Intersect };

// How an image layer would fit its frame; stored and animated, not yet read
// by drawing (images draw at their own pixel size).
enum class ImageFitMode : std::uint8_t { Cover, Contain, Fill, None };

// InterpolationType is declared with the keyframe (core/property/
// interpolation.h); its names live here with the other enums.

// Per-enum name tables. `kNames` lists the variant names in index order (the
// debug text and, unless `kWritten` says otherwise, the JSON name);
// `kAccepted` lists every name a reader takes, in the order error messages
// list them.
template <class E>
struct EnumInfo;

struct EnumName {
  std::string_view name;
  std::uint8_t index;
};

namespace enum_detail {
template <std::size_t N>
constexpr std::array<EnumName, N> accept_all(const std::array<std::string_view, N>& names) {
  std::array<EnumName, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = {names[i], static_cast<std::uint8_t>(i)};
  return out;
}
}  // namespace enum_detail

#define QUORBLE_ENUM_INFO(E, ...)                                                    \
  template <>                                                                        \
  struct EnumInfo<E> {                                                               \
    static constexpr std::string_view kTypeName = #E;                                \
    static constexpr auto kNames = std::to_array<std::string_view>({__VA_ARGS__});   \
    static constexpr auto kWritten = kNames;                                         \
    static constexpr auto kAccepted = enum_detail::accept_all(kNames);               \
  }

QUORBLE_ENUM_INFO(BlendMode, "Normal", "Add", "Multiply", "Screen", "Overlay", "SoftLight",
                  "HardLight", "Difference", "Exclusion", "ColorDodge", "ColorBurn", "Darken",
                  "Lighten", "Subtract", "Hue", "Saturation", "Color", "Luminosity");
QUORBLE_ENUM_INFO(MaskMode, "Alpha", "Luminance", "InverseAlpha", "InverseLuminance");
QUORBLE_ENUM_INFO(StrokeLineCap, "Butt", "Round");
QUORBLE_ENUM_INFO(StrokeLineJoin, "Miter", "Round", "Bevel");
QUORBLE_ENUM_INFO(GradientType, "Linear", "Radial");
QUORBLE_ENUM_INFO(TextAlign, "Left", "Center", "Right");
QUORBLE_ENUM_INFO(TextLayoutMode, "Horizontal", "Vertical");
QUORBLE_ENUM_INFO(TextVerticalAlign, "FontCenter", "Baseline", "GlyphCenter");
QUORBLE_ENUM_INFO(TextGradientScope, "WholeText", "EachCharacter");
QUORBLE_ENUM_INFO(ColorStyle, "Solid", "Linear", "Radial");
QUORBLE_ENUM_INFO(PathOperation, "Add", "Subtract", "Intersect");
QUORBLE_ENUM_INFO(ImageFitMode, "Cover", "Contain", "Fill", "None");

#undef QUORBLE_ENUM_INFO

// Hold is written "Step", the name older files use; "Hold" is read as well.
template <>
struct EnumInfo<InterpolationType> {
  static constexpr std::string_view kTypeName = "InterpolationType";
  static constexpr auto kNames = std::to_array<std::string_view>({"Linear", "Bezier", "Hold"});
  static constexpr auto kWritten = std::to_array<std::string_view>({"Linear", "Bezier", "Step"});
  static constexpr auto kAccepted =
      std::to_array<EnumName>({{"Linear", 0}, {"Bezier", 1}, {"Hold", 2}, {"Step", 2}});
};

template <class E>
concept ClosedEnum = std::is_enum_v<E> && requires {
  EnumInfo<E>::kTypeName;
  EnumInfo<E>::kNames;
};

template <ClosedEnum E>
inline constexpr std::size_t kEnumCount = EnumInfo<E>::kNames.size();

template <ClosedEnum E>
constexpr std::uint8_t enum_index(E e) noexcept {
  return static_cast<std::uint8_t>(e);
}

// The variant's name as declared ("InverseLuminance"); also the debug text.
template <ClosedEnum E>
constexpr std::string_view enum_name(E e) noexcept {
  const auto i = enum_index(e);
  return i < kEnumCount<E> ? EnumInfo<E>::kNames[i] : std::string_view{};
}

// The name written to JSON ("Step" for InterpolationType::Hold).
template <ClosedEnum E>
constexpr std::string_view enum_json_name(E e) noexcept {
  const auto i = enum_index(e);
  return i < kEnumCount<E> ? EnumInfo<E>::kWritten[i] : std::string_view{};
}

template <ClosedEnum E>
constexpr std::optional<E> enum_from_index(std::size_t i) noexcept {
  if (i >= kEnumCount<E>) return std::nullopt;
  return static_cast<E>(i);
}

// Exact, case-sensitive lookup among the accepted names.
template <ClosedEnum E>
constexpr std::optional<E> enum_from_name(std::string_view name) noexcept {
  for (const EnumName& n : EnumInfo<E>::kAccepted)
    if (n.name == name) return static_cast<E>(n.index);
  return std::nullopt;
}

// Index from a number, rounded half away from zero; negative values give 0.
// Non-finite numbers give nothing: they never enter the model.
template <ClosedEnum E>
std::optional<E> enum_from_rounded(float v) noexcept {
  if (!std::isfinite(v)) return std::nullopt;
  const float r = std::round(v);
  if (r < 0.0f) return static_cast<E>(0);
  if (r >= static_cast<float>(kEnumCount<E>)) return std::nullopt;
  return static_cast<E>(static_cast<std::uint8_t>(r));
}

// --- JSON -------------------------------------------------------------------

// Reads a string "Name" or a single-member object {"Name": null} from a
// parsed tree.
template <ClosedEnum E>
tl::expected<E, JsonError> read_enum_json(const nlohmann::json& v);

// Reads the same two forms straight from JSON text; only whitespace may
// follow the value. Errors carry " at line L column C".
template <ClosedEnum E>
tl::expected<E, JsonError> read_enum_json_text(std::string_view text);

// The written form: a JSON string holding the name.
template <ClosedEnum E>
nlohmann::json write_enum_json(E e);

// --- Script values ------------------------------------------------------------

// The Lua string naming the variant. Fails only when Lua cannot create the
// string; the error text is Lua's.
tl::expected<void, std::string> push_enum_lua(lua_State* L, BlendMode e);
tl::expected<void, std::string> push_enum_lua(lua_State* L, MaskMode e);

// The scripting API's "blend_mode" / "mask_mode" option readers: a Lua string
// holding an accepted name, taken verbatim (no escape decoding). Failures
// read "deserialize error: ...".
tl::expected<BlendMode, std::string> blend_mode_from_script(lua_State* L, int index);
tl::expected<MaskMode, std::string> mask_mode_from_script(lua_State* L, int index);

// --- Value contract of the animatable enums ---------------------------------

// Enums switch rather than blend, and read as their index.
template <ClosedEnum E>
struct EnumAnimatable {
  static E lerp(E a, E b, float t) noexcept { return t < 0.5f ? a : b; }
  static float get_channel(E v, char) noexcept { return static_cast<float>(enum_index(v)); }
  static void set_channel(E& v, char, float x) noexcept {
    if (auto e = enum_from_rounded<E>(x)) v = *e;
  }
  static std::optional<float> to_f32_scalar(E v) noexcept {
    return static_cast<float>(enum_index(v));
  }
  static std::optional<E> from_f32_scalar(float x) noexcept { return enum_from_rounded<E>(x); }
  // Only a Lua string, read as the JSON text of the name in double quotes.
  static std::optional<E> from_lua_value(lua_State* L, int index);
  static bool is_finite(E) noexcept { return true; }
};

template <>
struct Animatable<BlendMode> : EnumAnimatable<BlendMode> {};
template <>
struct Animatable<MaskMode> : EnumAnimatable<MaskMode> {};
template <>
struct Animatable<StrokeLineCap> : EnumAnimatable<StrokeLineCap> {};
template <>
struct Animatable<StrokeLineJoin> : EnumAnimatable<StrokeLineJoin> {};
template <>
struct Animatable<GradientType> : EnumAnimatable<GradientType> {};
template <>
struct Animatable<TextAlign> : EnumAnimatable<TextAlign> {};
template <>
struct Animatable<TextLayoutMode> : EnumAnimatable<TextLayoutMode> {};
template <>
struct Animatable<TextVerticalAlign> : EnumAnimatable<TextVerticalAlign> {};
template <>
struct Animatable<TextGradientScope> : EnumAnimatable<TextGradientScope> {};
template <>
struct Animatable<ImageFitMode> : EnumAnimatable<ImageFitMode> {};

static_assert(AnimatableValue<BlendMode>);
static_assert(AnimatableValue<TextGradientScope>);

}  // namespace quorble::core
