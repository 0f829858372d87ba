#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <lua.hpp>

#include "core/types/plain_values.h"

namespace quorble::core {
namespace {

constexpr float kPlainValuesNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPlainValuesInf = std::numeric_limits<float>::infinity();

TEST(PlainValuesTest, U32LerpRoundsHalfAwayFromZeroAndClamps) {
  struct Case {
    std::uint32_t a, b;
    float t;
    std::uint32_t want;
  };
  const Case cases[] = {
      {0, 1, 0.5f, 1},   {1, 2, 0.5f, 2},  {0, 3, 0.5f, 2},
      {10, 0, 1.5f, 0},  {0, 10, 0.24f, 2}, {4294967295u, 4294967295u, 2.0f, 4294967295u},
      {0, 10, kPlainValuesNaN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Animatable<std::uint32_t>::lerp(c.a, c.b, c.t), c.want)
        << c.a << " -> " << c.b << " at " << c.t;
  }
}

TEST(PlainValuesTest, BoolLerpSwitchesAtHalf) {
  EXPECT_FALSE(Animatable<bool>::lerp(false, true, 0.4999999f));
  EXPECT_TRUE(Animatable<bool>::lerp(false, true, 0.5f));
  EXPECT_TRUE(Animatable<bool>::lerp(true, false, 0.49f));
}

TEST(PlainValuesTest, FromF32Scalar) {
  struct U32Case {
    float v;
    std::uint32_t want;
  };
  const U32Case u32_cases[] = {{-3.0f, 0},          {4.9f, 4},           {2.7f, 2},
                               {kPlainValuesNaN, 0},           {1e10f, 4294967295u}, {-kPlainValuesInf, 0},
                               {kPlainValuesInf, 4294967295u}, {0.0f, 0}};
  for (const U32Case& c : u32_cases) {
    EXPECT_EQ(Animatable<std::uint32_t>::from_f32_scalar(c.v), c.want) << c.v;
  }

  EXPECT_EQ(Animatable<bool>::from_f32_scalar(0.5f), true);
  EXPECT_EQ(Animatable<bool>::from_f32_scalar(0.49f), false);
  EXPECT_EQ(Animatable<bool>::from_f32_scalar(kPlainValuesNaN), false);

  EXPECT_EQ(Animatable<Vec2>::from_f32_scalar(5.0f), (Vec2{5.0f, 5.0f}));
  EXPECT_EQ(Animatable<float>::from_f32_scalar(1.25f), 1.25f);
  EXPECT_EQ(Animatable<std::string>::from_f32_scalar(1.0f), std::nullopt);
  // Non-finite numbers never become a value.
  EXPECT_EQ(Animatable<float>::from_f32_scalar(kPlainValuesNaN), std::nullopt);
  EXPECT_EQ(Animatable<Vec2>::from_f32_scalar(kPlainValuesInf), std::nullopt);
  EXPECT_EQ(Animatable<Vec3>::from_f32_scalar(-kPlainValuesInf), std::nullopt);
}

TEST(PlainValuesTest, ChannelsAndScalarViews) {
  const Vec2 v{1.0f, 2.0f};
  EXPECT_EQ(Animatable<Vec2>::get_channel(v, 'y'), 2.0f);
  EXPECT_EQ(Animatable<Vec2>::get_channel(v, 'z'), 1.0f);
  EXPECT_EQ(Animatable<Vec2>::get_channel(v, 'r'), 1.0f);
  EXPECT_EQ(Animatable<Vec2>::to_f32_scalar(v), std::nullopt);

  Vec2 w = v;
  Animatable<Vec2>::set_channel(w, 'z', 9.0f);
  EXPECT_EQ(w, v);
  Animatable<Vec2>::set_channel(w, 'y', 9.0f);
  EXPECT_EQ(w, (Vec2{1.0f, 9.0f}));

  Vec3 p{1.0f, 2.0f, 3.0f};
  EXPECT_EQ(Animatable<Vec3>::get_channel(p, 'z'), 3.0f);
  Animatable<Vec3>::set_channel(p, 'z', 7.0f);
  EXPECT_EQ(p, (Vec3{1.0f, 2.0f, 7.0f}));

  float f = 1.0f;
  Animatable<float>::set_channel(f, 'q', 4.0f);
  EXPECT_EQ(f, 4.0f);
  EXPECT_EQ(Animatable<float>::get_channel(f, 'x'), 4.0f);

  std::uint32_t u = 7;
  Animatable<std::uint32_t>::set_channel(u, 'x', 1.0f);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(Animatable<std::uint32_t>::to_f32_scalar(u), 7.0f);
  EXPECT_EQ(Animatable<bool>::get_channel(true, 'x'), 1.0f);

  const std::string text = "hi";
  EXPECT_EQ(Animatable<std::string>::get_channel(text, 'x'), 0.0f);
  EXPECT_EQ(Animatable<std::string>::to_f32_scalar(text), std::nullopt);
  EXPECT_EQ(Animatable<std::string>::lerp("a", "b", 0.0f), "b");
}

TEST(PlainValuesTest, SetChannelRefusesNonFinite) {
  for (float bad : {kPlainValuesNaN, kPlainValuesInf, -kPlainValuesInf}) {
    float f = 1.0f;
    Animatable<float>::set_channel(f, 'x', bad);
    EXPECT_EQ(f, 1.0f);
    Vec2 v{1.0f, 2.0f};
    Animatable<Vec2>::set_channel(v, 'x', bad);
    EXPECT_EQ(v, (Vec2{1.0f, 2.0f}));
    Vec3 p{1.0f, 2.0f, 3.0f};
    Animatable<Vec3>::set_channel(p, 'y', bad);
    EXPECT_EQ(p, (Vec3{1.0f, 2.0f, 3.0f}));
  }
}

// Runs a Lua chunk that returns one value and leaves it on top of the stack.
class LuaValueTest : public ::testing::Test {
 protected:
  LuaValueTest() : state_(luaL_newstate(), &lua_close) {
    // setmetatable and error for the metatable cases.
    luaL_requiref(L(), "_G", luaopen_base, 1);
    lua_pop(L(), 1);
  }

  lua_State* L() { return state_.get(); }

  void push(const char* expr) {
    const std::string chunk = std::string("return ") + expr;
    ASSERT_EQ(luaL_loadstring(L(), chunk.c_str()), LUA_OK) << expr;
    ASSERT_EQ(lua_pcall(L(), 0, 1, 0), LUA_OK) << expr;
  }

  template <class T>
  std::optional<T> convert(const char* expr) {
    const int top = lua_gettop(L());
    push(expr);
    auto out = Animatable<T>::from_lua_value(L(), -1);
    lua_pop(L(), 1);
    EXPECT_EQ(lua_gettop(L()), top) << "stack changed by " << expr;
    return out;
  }

 private:
  std::unique_ptr<lua_State, decltype(&lua_close)> state_;
};

TEST_F(LuaValueTest, Numbers) {
  EXPECT_EQ(convert<float>("1.5"), 1.5f);
  EXPECT_EQ(convert<float>("3"), 3.0f);
  EXPECT_EQ(convert<float>("'1.5'"), std::nullopt);
  EXPECT_EQ(convert<float>("true"), std::nullopt);
  EXPECT_EQ(convert<float>("0/0"), std::nullopt);
  EXPECT_EQ(convert<float>("1e300"), std::nullopt);  // overflows f32

  EXPECT_EQ(convert<std::uint32_t>("-1"), 4294967295u);
  EXPECT_EQ(convert<std::uint32_t>("4294967298"), 2u);
  EXPECT_EQ(convert<std::uint32_t>("2.9"), 2u);
  EXPECT_EQ(convert<std::uint32_t>("-2.9"), 0u);
  EXPECT_EQ(convert<std::uint32_t>("1e20"), 4294967295u);
  EXPECT_EQ(convert<std::uint32_t>("0/0"), 0u);
  EXPECT_EQ(convert<std::uint32_t>("'3'"), std::nullopt);

  EXPECT_EQ(convert<bool>("true"), true);
  EXPECT_EQ(convert<bool>("1"), std::nullopt);
  EXPECT_EQ(convert<bool>("'true'"), std::nullopt);
}

TEST_F(LuaValueTest, Vectors) {
  struct Case {
    const char* expr;
    std::optional<Vec2> want;
  };
  const Case cases[] = {
      {"{x = 1, y = 2}", Vec2{1, 2}},
      {"{1, 2}", Vec2{1, 2}},
      {"{x = 1, [2] = 2}", Vec2{1, 2}},
      {"{x = '1.5', y = 2}", Vec2{1.5f, 2}},
      {"{x = 'a', 7, 8}", Vec2{7, 8}},
      {"setmetatable({}, {__index = function(_, k) return k == 'x' and 4 or 5 end})", Vec2{4, 5}},
      {"{1}", std::nullopt},
      {"{x = 1, 2}", std::nullopt},
      {"{x = 0/0, y = 1}", std::nullopt},
      {"setmetatable({}, {__index = function() error('boom') end})", std::nullopt},
      {"'1,2'", std::nullopt},
      {"5", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert<Vec2>(c.expr), c.want) << c.expr;
  }

  EXPECT_EQ(convert<Vec3>("{1, 2}"), (Vec3{1, 2, 0}));
  EXPECT_EQ(convert<Vec3>("{x = 1, y = 2, z = 3}"), (Vec3{1, 2, 3}));
  EXPECT_EQ(convert<Vec3>("{1, 2, 'q'}"), (Vec3{1, 2, 0}));
  EXPECT_EQ(convert<Vec3>("{z = 3}"), std::nullopt);
}

TEST_F(LuaValueTest, Text) {
  struct Case {
    const char* expr;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"'hello'", "hello"},
      {"-12", "-12"},
      {"3.0", "3"},
      {"2.5", "2.5"},
      {"1e21", "1000000000000000000000"},
      {"0.1", "0.1"},
      {"-0.0", "-0"},
      {"0/0", "NaN"},
      {"1/0", "inf"},
      {"-1/0", "-inf"},
      {"'\\xff'", std::nullopt},
      {"'\\xed\\xa0\\x80'", std::nullopt},  // encoded surrogate
      {"true", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert<std::string>(c.expr), c.want) << c.expr;
  }
}

}  // namespace
}  // namespace quorble::core
