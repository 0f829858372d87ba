#include "core/types/plain_values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <lua.hpp>

namespace quorble::core {

namespace plain_detail {

std::uint32_t clamp_to_u32(double v) noexcept {
  if (!(v > 0.0)) return 0;  // negative and NaN
  if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

std::uint32_t clamp_to_u32(float v) noexcept { return clamp_to_u32(static_cast<double>(v)); }

}  // namespace plain_detail

namespace {

bool is_valid_utf8(const unsigned char* s, std::size_t n) noexcept {
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Runs under lua_pcall: a table read through __index may raise. Arguments:
// the table and the component count; results: one number or nil per
// component. No C++ object with a destructor lives here.
int read_vector_components(lua_State* L) {
  static constexpr std::array<const char*, 3> kKeys{"x", "y", "z"};
  const auto count = static_cast<int>(lua_tointeger(L, 2));
  for (int i = 0; i < count; ++i) {
    lua_getfield(L, 1, kKeys[static_cast<std::size_t>(i)]);
    int ok = 0;
    lua_Number v = lua_tonumberx(L, -1, &ok);
    lua_pop(L, 1);
    if (!ok) {
      lua_geti(L, 1, i + 1);
      v = lua_tonumberx(L, -1, &ok);
      lua_pop(L, 1);
    }
    if (ok) {
      lua_pushnumber(L, v);
    } else {
      lua_pushnil(L);
    }
  }
  return count;
}

// Reads up to three components (key "x"/"y"/"z", else position 1/2/3, with
// numeric strings coerced) from the table at `index`, each as f64 narrowed to
// f32. Absent components, or a raising metamethod, give nullopt entries.
std::array<std::optional<float>, 3> read_vector_table(lua_State* L, int index, int count) {
  std::array<std::optional<float>, 3> out{};
  if (lua_type(L, index) != LUA_TTABLE || !lua_checkstack(L, 4)) return out;
  const int abs = lua_absindex(L, index);
  lua_pushcfunction(L, read_vector_components);
  lua_pushvalue(L, abs);
  lua_pushinteger(L, count);
  if (lua_pcall(L, 2, count, 0) != LUA_OK) {
    lua_pop(L, 1);  // the error object
    return out;
  }
  for (int i = 0; i < count; ++i) {
    const int slot = -count + i;
    if (lua_type(L, slot) == LUA_TNUMBER) {
      out[static_cast<std::size_t>(i)] = static_cast<float>(lua_tonumber(L, slot));
    }
  }
  lua_pop(L, count);
  return out;
}

}  // namespace

std::string lua_number_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // Fixed notation, shortest digits that read back as the same f64: the
  // largest finite double needs 309 integer digits plus sign.
  std::array<char, 400> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  return std::string(buf.data(), res.ptr);
}

std::optional<float> Animatable<float>::from_lua_value(lua_State* L, int index) {
  float v = 0.0f;
  if (lua_type(L, index) != LUA_TNUMBER) return std::nullopt;
  if (lua_isinteger(L, index)) {
    v = static_cast<float>(lua_tointeger(L, index));
  } else {
    v = static_cast<float>(lua_tonumber(L, index));
  }
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::uint32_t> Animatable<std::uint32_t>::from_lua_value(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TNUMBER) return std::nullopt;
  if (lua_isinteger(L, index)) {
    // The low 32 bits: -1 gives 4294967295.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(lua_tointeger(L, index)));
  }
  return plain_detail::clamp_to_u32(std::trunc(static_cast<double>(lua_tonumber(L, index))));
}

std::optional<bool> Animatable<bool>::from_lua_value(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TBOOLEAN) return std::nullopt;
  return lua_toboolean(L, index) != 0;
}

std::optional<Vec2> Animatable<Vec2>::from_lua_value(lua_State* L, int index) {
  const auto c = read_vector_table(L, index, 2);
  if (!c[0] || !c[1]) return std::nullopt;
  const Vec2 v{*c[0], *c[1]};
  if (!is_finite(v)) return std::nullopt;
  return v;
}

std::optional<Vec3> Animatable<Vec3>::from_lua_value(lua_State* L, int index) {
  const auto c = read_vector_table(L, index, 3);
  if (!c[0] || !c[1]) return std::nullopt;
  const Vec3 v{*c[0], *c[1], c[2].value_or(0.0f)};
  if (!is_finite(v)) return std::nullopt;
  return v;
}

std::optional<std::string> Animatable<std::string>::from_lua_value(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
      return lua_number_text(lua_tonumber(L, index));
    case LUA_TSTRING: {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      if (!is_valid_utf8(reinterpret_cast<const unsigned char*>(s), len)) return std::nullopt;
      return std::string(s, len);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace quorble::core
