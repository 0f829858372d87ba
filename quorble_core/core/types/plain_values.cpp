#include "core/types/plain_values.h"

#include <cmath>

#include "core/base/lua_value.h"
#include "core/base/numeric.h"

namespace quorble::core {

namespace {

// One vector component: key ("x", "y", "z") first, then the position, each
// through the interpreter's number coercion with metamethods honoured; the
// f64 is narrowed to f32.
std::optional<float> vector_component(lua_State* L, int index, const char* key, int position) {
  auto v = lua_field_number(L, index, key);
  if (!v) v = lua_index_number(L, index, position);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

}  // namespace

std::optional<float> Animatable<float>::from_lua_value(lua_State* L, int index) {
  float v = 0.0f;
  if (auto i = lua_integer_value(L, index)) {
    v = static_cast<float>(*i);
  } else if (auto d = lua_float_value(L, index)) {
    v = static_cast<float>(*d);
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::uint32_t> Animatable<std::uint32_t>::from_lua_value(lua_State* L, int index) {
  if (auto i = lua_integer_value(L, index)) {
    // The low 32 bits: -1 gives 4294967295.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*i));
  }
  if (auto d = lua_float_value(L, index)) return saturating_cast<std::uint32_t>(*d);
  return std::nullopt;
}

std::optional<bool> Animatable<bool>::from_lua_value(lua_State* L, int index) {
  return lua_boolean_value(L, index);
}

std::optional<Vec2> Animatable<Vec2>::from_lua_value(lua_State* L, int index) {
  if (lua_kind(L, index) != LuaKind::Table) return std::nullopt;
  const auto x = vector_component(L, index, "x", 1);
  const auto y = vector_component(L, index, "y", 2);
  if (!x || !y) return std::nullopt;
  const Vec2 v{*x, *y};
  if (!is_finite(v)) return std::nullopt;
  return v;
}

std::optional<Vec3> Animatable<Vec3>::from_lua_value(lua_State* L, int index) {
  if (lua_kind(L, index) != LuaKind::Table) return std::nullopt;
  const auto x = vector_component(L, index, "x", 1);
  const auto y = vector_component(L, index, "y", 2);
  if (!x || !y) return std::nullopt;
  const Vec3 v{*x, *y, vector_component(L, index, "z", 3).value_or(0.0f)};
  if (!is_finite(v)) return std::nullopt;
  return v;
}

std::optional<std::string> Animatable<std::string>::from_lua_value(lua_State* L, int index) {
  if (auto i = lua_integer_value(L, index)) return std::to_string(*i);
  if (auto d = lua_float_value(L, index)) return plain_text(*d);
  return lua_utf8_string(L, index);
}

}  // namespace quorble::core
