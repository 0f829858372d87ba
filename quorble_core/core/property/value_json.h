#pragma once

// The JSON form of the values a property holds, as the property readers and
// writers (property_json.h) use it.
//
// How a value type joins the property JSON family:
//   1. Specialise `quorble::core::ValueJson<T>` with
//        static JsonResult<T> read(const Json& v);
//            the type's own JSON reader (its error text is never shown by
//            the property reader, which words its own failure);
//        static JsonResult<Json> to_tree(const T& v);
//            the value-tree form (objects keep their keys sorted);
//      and, when effects save the type into presets,
//        static void write(JsonWriter& w, const T& v);
//            the pretty-text form, members in declaration order.
//   2. Add one instantiation line for T (QUORBLE_PROPERTY_JSON_TREE and,
//      with `write`, QUORBLE_PROPERTY_JSON_TEXT from property_json_impl.h) to
//      the .cpp of its type family, so callers link against one copy of the
//      readers instead of recompiling them.
// T's default value (T{}) is the base of an object form without "base", and
// `Animatable<T>::from_lua_value` the last lenient reading of a base value.
//
// Floats: a non-finite value is written as null. On reading, a null where an
// f32 is expected (older files wrote a NaN that way) gives the field's
// default and a logged warning rather than failing the whole project, and a
// number beyond the f32 range saturates at +-3.4028235e38.

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/base/json_read.h"
#include "core/types/vec.h"

namespace quorble::core {

class JsonWriter;

template <class T>
struct ValueJson;  // specialised per value type

// ---- Number and vector readings shared by the property readers -------------

// Any JSON number to the nearest f32 (saturating); null gives `fallback`
// with a logged warning; anything else is "invalid type: ..., expected f32".
JsonResult<float> read_f32_or_null(const Json& v, float fallback);

// An array of exactly two numbers, x then y. A null component gives the
// matching component of `fallback` (with a warning).
JsonResult<Vec2> read_vec2_array(const Json& v, Vec2 fallback = {});

// An array of exactly three numbers, x, y, z; null components give 0.0 (with
// a warning).
JsonResult<Vec3> read_vec3_array(const Json& v);

// A JSON number as f64 then the nearest f32 (saturating); anything else,
// missing included, gives 0.0. The forgiving component reading of the
// split 3-D vector property's array and coordinate forms.
float loose_f32(const Json* v) noexcept;

// Value tree forms of an f32 and the vectors: null for a non-finite number.
Json f32_to_tree(float v);
Json f64_to_tree(double v);
Json vec2_to_tree(Vec2 v);
Json vec3_to_tree(Vec3 v);
void write_vec2(JsonWriter& w, Vec2 v);
void write_vec3(JsonWriter& w, Vec3 v);

// ---- The plain values ---------------------------------------------------------

template <>
struct ValueJson<float> {
  static JsonResult<float> read(const Json& v);
  static JsonResult<Json> to_tree(float v);
  static void write(JsonWriter& w, float v);
};

template <>
struct ValueJson<std::uint32_t> {
  static JsonResult<std::uint32_t> read(const Json& v);
  static JsonResult<Json> to_tree(std::uint32_t v);
  static void write(JsonWriter& w, std::uint32_t v);
};

template <>
struct ValueJson<bool> {
  static JsonResult<bool> read(const Json& v);
  static JsonResult<Json> to_tree(bool v);
  static void write(JsonWriter& w, bool v);
};

template <>
struct ValueJson<std::string> {
  static JsonResult<std::string> read(const Json& v);
  static JsonResult<Json> to_tree(const std::string& v);
  static void write(JsonWriter& w, const std::string& v);
};

template <>
struct ValueJson<Vec2> {
  static JsonResult<Vec2> read(const Json& v);
  static JsonResult<Json> to_tree(Vec2 v);
  static void write(JsonWriter& w, Vec2 v);
};

template <>
struct ValueJson<Vec3> {
  static JsonResult<Vec3> read(const Json& v);
  static JsonResult<Json> to_tree(Vec3 v);
  static void write(JsonWriter& w, Vec3 v);
};

}  // namespace quorble::core
