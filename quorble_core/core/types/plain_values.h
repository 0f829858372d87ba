#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/hash.h"
#include "core/base/numeric.h"
#include "core/base/text.h"
#include "core/types/animatable.h"
#include "core/types/vec.h"

// The value contract for the plain values: f32, u32, bool, Vec2, Vec3 and
// text (std::string, UTF-8).

namespace quorble::core {

template <>
struct Animatable<float> {
  static float lerp(float a, float b, float t) noexcept { return lerp_f32(a, b, t); }
  static float get_channel(float v, char) noexcept { return v; }
  static void set_channel(float& v, char, float x) noexcept {
    if (std::isfinite(x)) v = x;
  }
  static std::optional<float> to_f32_scalar(float v) noexcept { return v; }
  static std::optional<float> from_f32_scalar(float x) noexcept {
    if (!std::isfinite(x)) return std::nullopt;
    return x;
  }
  static std::optional<float> from_lua_value(lua_State* L, int index);
  static bool is_finite(float v) noexcept { return std::isfinite(v); }
};

template <>
struct Animatable<std::uint32_t> {
  // Rounded half away from zero, so 1 -> 2 at 0.5 shows 2. Blended in f64,
  // which holds every u32 exactly: ids and seeds above 2^24 must not come
  // back as a neighbouring integer between two equal keyframes.
  static std::uint32_t lerp(std::uint32_t a, std::uint32_t b, float t) noexcept {
    const double da = static_cast<double>(a);
    const double db = static_cast<double>(b);
    return saturating_cast<std::uint32_t>(round_half_away(da + (db - da) * static_cast<double>(t)));
  }
  static float get_channel(std::uint32_t v, char) noexcept { return static_cast<float>(v); }
  static void set_channel(std::uint32_t&, char, float) noexcept {}
  static std::optional<float> to_f32_scalar(std::uint32_t v) noexcept {
    return static_cast<float>(v);
  }
  // Truncation toward zero; NaN gives 0 and the infinities saturate, since
  // the result is an integer and always finite.
  static std::optional<std::uint32_t> from_f32_scalar(float x) noexcept {
    return saturating_cast<std::uint32_t>(x);
  }
  static std::optional<std::uint32_t> from_lua_value(lua_State* L, int index);
  static bool is_finite(std::uint32_t) noexcept { return true; }
};

template <>
struct Animatable<bool> {
  static bool lerp(bool a, bool b, float t) noexcept { return t < 0.5f ? a : b; }
  static float get_channel(bool v, char) noexcept { return v ? 1.0f : 0.0f; }
  static void set_channel(bool&, char, float) noexcept {}
  static std::optional<float> to_f32_scalar(bool v) noexcept { return v ? 1.0f : 0.0f; }
  static std::optional<bool> from_f32_scalar(float x) noexcept { return x >= 0.5f; }
  static std::optional<bool> from_lua_value(lua_State* L, int index);
  static bool is_finite(bool) noexcept { return true; }
};

template <>
struct Animatable<Vec2> {
  static Vec2 lerp(const Vec2& a, const Vec2& b, float t) noexcept {
    return {lerp_f32(a.x, b.x, t), lerp_f32(a.y, b.y, t)};
  }
  static float get_channel(const Vec2& v, char c) noexcept { return c == 'y' ? v.y : v.x; }
  static void set_channel(Vec2& v, char c, float x) noexcept {
    if (!std::isfinite(x)) return;
    if (c == 'x') v.x = x;
    if (c == 'y') v.y = x;
  }
  static std::optional<float> to_f32_scalar(const Vec2&) noexcept { return std::nullopt; }
  static std::optional<Vec2> from_f32_scalar(float x) noexcept {
    if (!std::isfinite(x)) return std::nullopt;
    return Vec2{x, x};
  }
  static std::optional<Vec2> from_lua_value(lua_State* L, int index);
  static bool is_finite(const Vec2& v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y); }
};

// No caller reads a Vec3 as one number: a 3-D vector property splits into
// per-axis f32 tracks instead. The channel operations mirror Vec2.
template <>
struct Animatable<Vec3> {
  static Vec3 lerp(const Vec3& a, const Vec3& b, float t) noexcept {
    return {lerp_f32(a.x, b.x, t), lerp_f32(a.y, b.y, t), lerp_f32(a.z, b.z, t)};
  }
  static float get_channel(const Vec3& v, char c) noexcept {
    return c == 'y' ? v.y : c == 'z' ? v.z : v.x;
  }
  static void set_channel(Vec3& v, char c, float x) noexcept {
    if (!std::isfinite(x)) return;
    if (c == 'x') v.x = x;
    if (c == 'y') v.y = x;
    if (c == 'z') v.z = x;
  }
  static std::optional<float> to_f32_scalar(const Vec3&) noexcept { return std::nullopt; }
  static std::optional<Vec3> from_f32_scalar(float x) noexcept {
    if (!std::isfinite(x)) return std::nullopt;
    return Vec3{x, x, x};
  }
  static std::optional<Vec3> from_lua_value(lua_State* L, int index);
  static bool is_finite(const Vec3& v) noexcept {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  }
};

template <>
struct Animatable<std::string> {
  // Text does not blend: every Linear or Bezier progress shows the right
  // keyframe's text; only Hold keeps the left one.
  static std::string lerp(const std::string&, const std::string& b, float) { return b; }
  static float get_channel(const std::string&, char) noexcept { return 0.0f; }
  static void set_channel(std::string&, char, float) noexcept {}
  static std::optional<float> to_f32_scalar(const std::string&) noexcept { return std::nullopt; }
  static std::optional<std::string> from_f32_scalar(float) { return std::nullopt; }
  static std::optional<std::string> from_lua_value(lua_State* L, int index);
  // Text that is not UTF-8 could not be saved and read back: refused like a
  // non-finite number.
  static bool is_finite(const std::string& v) noexcept { return is_valid_utf8(v); }
};

static_assert(AnimatableValue<float>);
static_assert(AnimatableValue<std::uint32_t>);
static_assert(AnimatableValue<bool>);
static_assert(AnimatableValue<Vec2>);
static_assert(AnimatableValue<Vec3>);
static_assert(AnimatableValue<std::string>);

// Field hashes of the plain values (effect fields, evaluated-value hashes):
// f32 as its bit pattern, u32 little-endian, bool as one byte, vectors
// component by component, text as its bytes and 0xFF.
inline void hash_into(float v, Hasher& h) noexcept { h.write_f32(v); }
inline void hash_into(std::uint32_t v, Hasher& h) noexcept { h.write_u32(v); }
inline void hash_into(bool v, Hasher& h) noexcept { h.write_bool(v); }
inline void hash_into(const Vec2& v, Hasher& h) noexcept {
  h.write_f32(v.x);
  h.write_f32(v.y);
}
inline void hash_into(const Vec3& v, Hasher& h) noexcept {
  h.write_f32(v.x);
  h.write_f32(v.y);
  h.write_f32(v.z);
}
inline void hash_into(const std::string& v, Hasher& h) noexcept { h.write_str(v); }

}  // namespace quorble::core
