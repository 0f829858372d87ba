#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quorble::core {

// Float to integer, truncating toward zero and saturating at the integer's
// range; NaN gives 0. A bare static_cast of an out-of-range float is
// undefined behaviour, so every such conversion goes through here.
template <std::integral I, std::floating_point F>
constexpr I saturating_cast(F v) noexcept {
  if (v != v) return I{0};
  // Bounds compared in F: max() of a wide integer is not representable and
  // rounds up to 2^n, so "v >= upper" is the saturating test for both the
  // exact (narrow) and the rounded (wide) case; min() is 0 or -2^n, exact.
  constexpr F upper = static_cast<F>(std::numeric_limits<I>::max());
  constexpr F lower = static_cast<F>(std::numeric_limits<I>::min());
  if (v >= upper) return std::numeric_limits<I>::max();
  if (v <= lower) return std::numeric_limits<I>::min();
  return static_cast<I>(v);
}

// v as the nearest finite f32: beyond the f32 range (infinities included) it
// saturates at +-3.4028235e38, and NaN gives `nan_fallback`.
float finite_f32(double v, float nan_fallback) noexcept;

// The f64 blend of two f32 values, a + (b - a) * t, saturated to the finite
// f32 range; an infinite t between equal values gives a, and a NaN t gives
// NaN. The slow path of lerp_f32.
float lerp_f32_wide(float a, float b, float t) noexcept;

// a + (b - a) * t in f32: the blend of every animated number. Where f32
// overflows (values near +-3.4e38, or an eased t far outside 0..1) the blend
// is redone in f64 and saturated, so finite keyframes never evaluate to an
// infinity or a NaN; elsewhere the result is the plain f32 one, bit for bit.
inline float lerp_f32(float a, float b, float t) noexcept {
  const float r = a + (b - a) * t;
  if (std::isfinite(r)) [[likely]] return r;
  return lerp_f32_wide(a, b, t);
}

// Round half away from zero (2.5 -> 3, -2.5 -> -3).
inline float round_half_away(float v) noexcept { return std::round(v); }
inline double round_half_away(double v) noexcept { return std::round(v); }

// A key whose unsigned order is IEEE totalOrder: -NaN < -inf < ... < -0 <
// +0 < ... < +inf < +NaN. Sorting by it is a strict weak order even with NaN.
constexpr std::uint32_t total_order_key(float v) noexcept {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}
constexpr std::uint64_t total_order_key(double v) noexcept {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  return (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
}
// Comparator for std::sort over floats that may hold NaN.
struct TotalOrderLess {
  constexpr bool operator()(float a, float b) const noexcept {
    return total_order_key(a) < total_order_key(b);
  }
  constexpr bool operator()(double a, double b) const noexcept {
    return total_order_key(a) < total_order_key(b);
  }
};

// Nearest f32 of an f64, saturating at the largest finite f32 instead of
// becoming infinite, so a stored out-of-range number never brings an
// infinity into the model. NaN stays NaN; infinities stay infinite.
float narrow_f32_saturating(double v) noexcept;

// Shortest text that reads back as the same value (std::to_chars), e.g.
// 0.1f -> "0.1", 1e21 -> "1e+21". Non-finite values give "nan", "inf", "-inf".
std::string shortest_text(float v);
std::string shortest_text(double v);

// The shortest round-trip digits in plain positional notation, never in
// exponent form, without a fraction part when the value is whole: 2.0 ->
// "2", 0.5 -> "0.5", 1e21 -> "1000000000000000000000", 1e-7 -> "0.0000001",
// -0.0 -> "-0", NaN -> "NaN", infinities -> "inf" and "-inf". This is the
// text a script float becomes when converted to text.
std::string plain_text(double v);
std::string plain_text(float v);

// Unsigned decimal parsing: optional leading "+", then one or more ASCII
// digits and nothing else. "-", spaces, the empty text and overflow give
// nothing.
std::optional<std::uint32_t> parse_u32(std::string_view text) noexcept;
std::optional<std::uint64_t> parse_u64(std::string_view text) noexcept;

}  // namespace quorble::core
