#include "core/base/lua_value.h"

#include <gtest/gtest.h>

#include <lua.hpp>

namespace quorble::core {
namespace {

class BaseLuaValue : public testing::Test {
 protected:
  void SetUp() override {
    auto state = LuaState::create();
    ASSERT_TRUE(state.has_value());
    state_.emplace(std::move(*state));
    L = state_->get();
    // The tests build their values with Lua code; the base library gives
    // them setmetatable and error.
    luaL_requiref(L, "_G", luaopen_base, 1);
    lua_pop(L, 1);
  }

  // Runs a chunk that returns one value and leaves it on the stack.
  void push(const char* chunk) {
    ASSERT_EQ(luaL_loadstring(L, chunk), LUA_OK) << chunk;
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
  }

  std::optional<LuaState> state_;
  lua_State* L = nullptr;
};

TEST(BaseLuaState, OpensNoLibraries) {
  auto state = LuaState::create();
  ASSERT_TRUE(state.has_value());
  for (const char* name : {"print", "string", "setmetatable", "require", "io", "os"}) {
    EXPECT_EQ(lua_getglobal(state->get(), name), LUA_TNIL) << name;
    lua_pop(state->get(), 1);
  }
}

TEST_F(BaseLuaValue, ScalarReadersDistinguishKinds) {
  struct Case {
    const char* chunk;
    LuaKind kind;
    std::optional<std::int64_t> integer;
    std::optional<double> number;   // integer or float, no coercion
    std::optional<double> coerced;   // lua_tonumberx
    std::optional<bool> boolean;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"return 3", LuaKind::Integer, 3, 3.0, 3.0, {}, {}},
      {"return -2.5", LuaKind::Float, {}, -2.5, -2.5, {}, {}},
      {"return 3.0", LuaKind::Float, {}, 3.0, 3.0, {}, {}},
      {"return '1.5'", LuaKind::String, {}, {}, 1.5, {}, "1.5"},
      {"return ' 0x10 '", LuaKind::String, {}, {}, 16.0, {}, " 0x10 "},
      {"return 'abc'", LuaKind::String, {}, {}, {}, {}, "abc"},
      {"return '\\xff'", LuaKind::String, {}, {}, {}, {}, {}},  // not UTF-8
      {"return true", LuaKind::Boolean, {}, {}, {}, true, {}},
      {"return nil", LuaKind::Nil, {}, {}, {}, {}, {}},
      {"return {}", LuaKind::Table, {}, {}, {}, {}, {}},
      {"return print", LuaKind::Other, {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    push(c.chunk);
    EXPECT_EQ(lua_kind(L, -1), c.kind) << c.chunk;
    EXPECT_EQ(lua_integer_value(L, -1), c.integer) << c.chunk;
    EXPECT_EQ(lua_number_value(L, -1), c.number) << c.chunk;
    EXPECT_EQ(lua_coerce_number(L, -1), c.coerced) << c.chunk;
    EXPECT_EQ(lua_boolean_value(L, -1), c.boolean) << c.chunk;
    EXPECT_EQ(lua_utf8_string(L, -1), c.text) << c.chunk;
    lua_pop(L, 1);
  }
  // Reading a number as a string must not turn it into a string in place.
  push("return 7");
  EXPECT_EQ(lua_string_bytes(L, -1), std::nullopt);
  EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
  lua_pop(L, 1);
}

TEST_F(BaseLuaValue, TableReadsHonourMetatablesAndSurviveErrors) {
  push(R"(
    local t = setmetatable({x = 1, y = "2", [1] = 10}, {
      __index = function(_, k)
        if k == "boom" or k == 5 then error("metamethod failed") end
        if k == "z" then return 7 end
        return nil
      end})
    return t)");
  const int top = lua_gettop(L);
  struct Case {
    const char* key;      // null: read by position
    std::int64_t index;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"x", 0, 1.0},   {"y", 0, 2.0},           // numeric string coerced
      {"z", 0, 7.0},                            // from __index
      {"w", 0, {}},                             // absent
      {"boom", 0, {}},                          // __index raises: nothing, no crash
      {nullptr, 1, 10.0}, {nullptr, 2, {}},
      {nullptr, 5, {}},                         // raises by position too
  };
  for (const Case& c : cases) {
    const auto v = c.key ? lua_field_number(L, -1, c.key) : lua_index_number(L, -1, c.index);
    EXPECT_EQ(v, c.expected) << (c.key ? c.key : std::to_string(c.index));
    EXPECT_EQ(lua_gettop(L), top) << "stack must be balanced";
  }
  EXPECT_FALSE(lua_get_field_protected(L, -1, "boom"));
  EXPECT_EQ(lua_gettop(L), top);
  ASSERT_TRUE(lua_get_field_protected(L, -1, "y"));
  EXPECT_EQ(lua_utf8_string(L, -1), "2");
  lua_pop(L, 1);
  lua_pop(L, 1);

  // Values that cannot be indexed give nothing.
  push("return 42");
  EXPECT_EQ(lua_field_number(L, -1, "x"), std::nullopt);
  lua_pop(L, 1);
}

TEST_F(BaseLuaValue, RawReadsIgnoreMetatables) {
  push("return setmetatable({4, 5, 6}, {__len = function() error('no') end, __index = function() error('no') end})");
  EXPECT_EQ(lua_raw_length(L, -1), 3u);
  lua_raw_get_index(L, -1, 2);
  EXPECT_EQ(lua_integer_value(L, -1), 5);
  lua_pop(L, 1);
  lua_raw_get_index(L, -1, 9);
  EXPECT_EQ(lua_kind(L, -1), LuaKind::Nil);
  lua_pop(L, 2);
}

TEST_F(BaseLuaValue, ProtectedCallTurnsErrorsIntoValues) {
  const int top = lua_gettop(L);
  auto failed = lua_protected_call(L, [](lua_State* s) {
    lua_pushinteger(s, 1);
    lua_pushstring(s, "bad value");
    lua_error(s);
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "bad value");
  EXPECT_EQ(lua_gettop(L), top);

  auto non_string = lua_protected_call(L, [](lua_State* s) {
    lua_newtable(s);
    lua_error(s);
  });
  ASSERT_FALSE(non_string.has_value());
  EXPECT_EQ(non_string.error(), "error object is not a string");

  double seen = 0;
  auto ok = lua_protected_call(
      L,
      [&](lua_State* s) {
        lua_pushinteger(s, 1);
        lua_pushnumber(s, 2.5);
        seen = lua_tonumber(s, -1);
      },
      1);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(seen, 2.5);
  ASSERT_EQ(lua_gettop(L), top + 1);  // only the requested result is kept: the top one
  EXPECT_EQ(lua_number_value(L, -1), 2.5);
  lua_pop(L, 1);
}

}  // namespace
}  // namespace quorble::core
