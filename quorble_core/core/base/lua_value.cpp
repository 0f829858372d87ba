#include "core/base/lua_value.h"

#include <lua.hpp>

#include "core/base/text.h"

namespace quorble::core {

std::optional<LuaState> LuaState::create() {
  lua_State* L = luaL_newstate();
  if (L == nullptr) return std::nullopt;
  return LuaState(L);
}

LuaState& LuaState::operator=(LuaState&& other) noexcept {
  if (this != &other) {
    if (L_ != nullptr) lua_close(L_);
    L_ = other.L_;
    other.L_ = nullptr;
  }
  return *this;
}

LuaState::~LuaState() {
  if (L_ != nullptr) lua_close(L_);
}

namespace {

int protected_trampoline(lua_State* L) {
  auto* body = static_cast<FunctionRef<void(lua_State*)>*>(lua_touserdata(L, 1));
  lua_remove(L, 1);
  (*body)(L);
  return lua_gettop(L);
}

}  // namespace

tl::expected<void, std::string> lua_protected_call(lua_State* L, FunctionRef<void(lua_State*)> body,
                                                   int results) {
  const int base = lua_gettop(L);
  if (!lua_checkstack(L, 2)) return tl::unexpected(std::string("stack overflow"));
  lua_pushcfunction(L, protected_trampoline);
  lua_pushlightuserdata(L, &body);
  const int status = lua_pcall(L, 1, LUA_MULTRET, 0);
  if (status != LUA_OK) {
    std::string message = "error object is not a string";
    if (lua_type(L, -1) == LUA_TSTRING) {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, -1, &len);
      message.assign(s, len);
    }
    lua_settop(L, base);
    return tl::unexpected(std::move(message));
  }
  // Keep only the requested number of results from the top.
  const int produced = lua_gettop(L) - base;
  if (produced > results) {
    lua_rotate(L, base + 1, -(produced - results));
    lua_settop(L, base + results);
  } else {
    for (int i = produced; i < results; ++i) lua_pushnil(L);
  }
  return {};
}

LuaKind lua_kind(lua_State* L, int index) noexcept {
  switch (lua_type(L, index)) {
    case LUA_TNIL:
    case LUA_TNONE:
      return LuaKind::Nil;
    case LUA_TBOOLEAN:
      return LuaKind::Boolean;
    case LUA_TNUMBER:
      return lua_isinteger(L, index) ? LuaKind::Integer : LuaKind::Float;
    case LUA_TSTRING:
      return LuaKind::String;
    case LUA_TTABLE:
      return LuaKind::Table;
    default:
      return LuaKind::Other;
  }
}

std::optional<std::int64_t> lua_integer_value(lua_State* L, int index) noexcept {
  if (lua_type(L, index) != LUA_TNUMBER || !lua_isinteger(L, index)) return std::nullopt;
  return static_cast<std::int64_t>(lua_tointeger(L, index));
}

std::optional<double> lua_float_value(lua_State* L, int index) noexcept {
  if (lua_type(L, index) != LUA_TNUMBER || lua_isinteger(L, index)) return std::nullopt;
  return static_cast<double>(lua_tonumber(L, index));
}

std::optional<double> lua_number_value(lua_State* L, int index) noexcept {
  if (lua_type(L, index) != LUA_TNUMBER) return std::nullopt;
  return static_cast<double>(lua_tonumber(L, index));
}

std::optional<double> lua_coerce_number(lua_State* L, int index) noexcept {
  int ok = 0;
  const lua_Number n = lua_tonumberx(L, index, &ok);
  if (!ok) return std::nullopt;
  return static_cast<double>(n);
}

std::optional<bool> lua_boolean_value(lua_State* L, int index) noexcept {
  if (lua_type(L, index) != LUA_TBOOLEAN) return std::nullopt;
  return lua_toboolean(L, index) != 0;
}

std::optional<std::string_view> lua_string_bytes(lua_State* L, int index) noexcept {
  // Checked by type first: lua_tolstring would turn a number into a string
  // in place.
  if (lua_type(L, index) != LUA_TSTRING) return std::nullopt;
  std::size_t len = 0;
  const char* s = lua_tolstring(L, index, &len);
  return std::string_view(s, len);
}

std::optional<std::string> lua_utf8_string(lua_State* L, int index) {
  const auto bytes = lua_string_bytes(L, index);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return std::string(*bytes);
}

namespace {

struct GetRequest {
  const char* key;  // null for an integer index
  lua_Integer n;
};

// Called with (table, request) on the stack; returns t[key].
int protected_get(lua_State* L) {
  const auto* req = static_cast<const GetRequest*>(lua_touserdata(L, 2));
  if (req->key != nullptr) {
    lua_getfield(L, 1, req->key);
  } else {
    lua_geti(L, 1, req->n);
  }
  return 1;
}

bool get_protected(lua_State* L, int index, const GetRequest& req) noexcept {
  const int t = lua_absindex(L, index);
  const int type = lua_type(L, t);
  // Only tables and values with an __index may be read; indexing anything
  // else raises, which pcall would catch, but this saves the call.
  if (type != LUA_TTABLE && type != LUA_TUSERDATA && type != LUA_TSTRING) return false;
  if (!lua_checkstack(L, 3)) return false;
  lua_pushcfunction(L, protected_get);
  lua_pushvalue(L, t);
  lua_pushlightuserdata(L, const_cast<GetRequest*>(&req));
  if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

std::optional<double> number_and_pop(lua_State* L) noexcept {
  const auto v = lua_coerce_number(L, -1);
  lua_pop(L, 1);
  return v;
}

}  // namespace

bool lua_get_field_protected(lua_State* L, int index, const char* key) noexcept {
  return get_protected(L, index, GetRequest{key, 0});
}

bool lua_get_index_protected(lua_State* L, int index, std::int64_t n) noexcept {
  return get_protected(L, index, GetRequest{nullptr, static_cast<lua_Integer>(n)});
}

std::optional<double> lua_field_number(lua_State* L, int index, const char* key) noexcept {
  if (!lua_get_field_protected(L, index, key)) return std::nullopt;
  return number_and_pop(L);
}

std::optional<double> lua_index_number(lua_State* L, int index, std::int64_t n) noexcept {
  if (!lua_get_index_protected(L, index, n)) return std::nullopt;
  return number_and_pop(L);
}

std::size_t lua_raw_length(lua_State* L, int index) noexcept {
  if (lua_type(L, index) != LUA_TTABLE) return 0;
  return static_cast<std::size_t>(lua_rawlen(L, index));
}

void lua_raw_get_index(lua_State* L, int index, std::int64_t n) noexcept {
  if (lua_type(L, index) != LUA_TTABLE) {
    lua_pushnil(L);
    return;
  }
  lua_rawgeti(L, index, static_cast<lua_Integer>(n));
}

}  // namespace quorble::core
