#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

extern "C" {
#include <lua.h>
}

#include "api/lua/methods/method_types.h"
#include "core/base/lua_value.h"

namespace quorble::api::lua {

namespace {

// Deeper nesting than any description needs; keeps the C stack bounded.
constexpr int kMaxDepth = 200;

std::string key_text(lua_State* L, int index) {
  if (lua_isinteger(L, index) != 0) return fmt::format("{}", lua_tointeger(L, index));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14g", lua_tonumber(L, index));
  return buffer;
}

class Reader {
 public:
  explicit Reader(lua_State* L) : L_(L) {}

  // Reads the value at the absolute `index`; false with `failure` set on a refusal.
  bool read(int index, nlohmann::json& out, int depth) {
    switch (lua_type(L_, index)) {
      case LUA_TNIL:
      case LUA_TNONE:
        out = nullptr;
        return true;
      case LUA_TBOOLEAN:
        out = lua_toboolean(L_, index) != 0;
        return true;
      case LUA_TNUMBER: {
        if (lua_isinteger(L_, index) != 0) {
          out = static_cast<std::int64_t>(lua_tointeger(L_, index));
          return true;
        }
        // Kept as read: readers that want null call without_non_finite,
        // and option tables refuse such a value by name.
        out = lua_tonumber(L_, index);
        return true;
      }
      case LUA_TSTRING: {
        std::optional<std::string> text = core::lua_utf8_string(L_, index);
        if (!text) return fail("invalid utf-8 sequence in string");
        out = std::move(*text);
        return true;
      }
      case LUA_TTABLE:
        return read_table(index, out, depth);
      default:
        return fail(fmt::format("cannot serialize <{}>", lua_typename(L_, lua_type(L_, index))));
    }
  }

  std::string failure;

 private:
  bool fail(std::string text) {
    failure = std::move(text);
    return false;
  }

  bool read_table(int index, nlohmann::json& out, int depth) {
    const void* self = lua_topointer(L_, index);
    for (const void* open : open_) {
      if (open == self) return fail("recursive table detected");
    }
    if (depth >= kMaxDepth) return fail("recursion limit exceeded");
    if (lua_checkstack(L_, 3) == 0) return fail("stack overflow");
    open_.push_back(self);
    bool ok = true;
    const lua_Unsigned border = lua_rawlen(L_, index);
    if (border > 0) {
      out = nlohmann::json::array();
      for (lua_Unsigned i = 1; ok && i <= border; ++i) {
        lua_rawgeti(L_, index, static_cast<lua_Integer>(i));
        nlohmann::json element;
        ok = read(lua_gettop(L_), element, depth + 1);
        lua_pop(L_, 1);
        if (ok) out.push_back(std::move(element));
      }
    } else {
      out = nlohmann::json::object();
      lua_pushnil(L_);
      while (lua_next(L_, index) != 0) {
        const int key_type = lua_type(L_, -2);
        std::string key;
        if (key_type == LUA_TSTRING) {
          std::optional<std::string> text = core::lua_utf8_string(L_, -2);
          if (!text) ok = fail("invalid utf-8 sequence in table key");
          else key = std::move(*text);
        } else if (key_type == LUA_TNUMBER) {
          key = key_text(L_, -2);
        } else {
          ok = fail(fmt::format("cannot serialize table key of type <{}>", lua_typename(L_, key_type)));
        }
        nlohmann::json element;
        if (ok) ok = read(lua_gettop(L_), element, depth + 1);
        if (!ok) {
          lua_pop(L_, 2);
          break;
        }
        out[key] = std::move(element);
        lua_pop(L_, 1);
      }
    }
    open_.pop_back();
    return ok;
  }

  lua_State* L_;
  std::vector<const void*> open_;
};

}  // namespace

ScriptValue read_script_value(lua_State* L, int index) {
  ScriptValue out;
  index = lua_absindex(L, index);
  out.absent = lua_isnoneornil(L, index);
  Reader reader(L);
  if (!reader.read(index, out.value, 0)) {
    out.value = nullptr;
    out.failure = std::move(reader.failure);
  }
  return out;
}

}  // namespace quorble::api::lua
