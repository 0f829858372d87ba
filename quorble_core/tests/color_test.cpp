#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "core/base/hash.h"
#include "core/base/lua_value.h"
#include "core/types/color.h"

namespace quorble::core {
namespace {

constexpr float kColorNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kColorInf = std::numeric_limits<float>::infinity();

const Color kBlack{0, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};
const Color kColorRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

// Equal in every field (stop slots behind the count included) and in the
// bit patterns the hash sees (-0 versus +0).
bool same_bits(const ColorValue& a, const ColorValue& b) {
  Hasher ha, hb;
  hash_into(a, ha);
  hash_into(b, hb);
  return a == b && ha.finish() == hb.finish();
}

ColorValue two_stop(const Color& a, const Color& b) {
  ColorValue v = ColorValue::make_solid(a);
  v.style = ColorStyle::Linear;
  const GradientStop stops[] = {{1, 0.0f, a}, {2, 1.0f, b}};
  EXPECT_TRUE(v.set_gradient_stops(stops));
  return v;
}

ColorValue gradient_of(std::vector<GradientStop> stops) {
  ColorValue v;
  v.style = ColorStyle::Linear;
  EXPECT_TRUE(v.set_gradient_stops(stops));
  return v;
}

// ---------------------------------------------------------------------------
// Stops

TEST(ColorValueTest, SetGradientStopsSortsByPositionThenIdAndClampsAfterSorting) {
  const Color c7{0.7f, 0, 0, 1}, c9{0.9f, 0, 0, 1}, c3{0.3f, 0, 0, 1};
  ColorValue v = ColorValue::make_solid(kBlue);
  v.legacy_solid_storage = true;
  const GradientStop in[] = {{7, 0.8f, c7}, {9, 0.2f, c9}, {3, 0.2f, c3}};
  ASSERT_TRUE(v.set_gradient_stops(in));
  EXPECT_EQ(v.gradient_stop_count, 3u);
  EXPECT_EQ(v.gradient_stops[0], (GradientStop{3, 0.2f, c3}));
  EXPECT_EQ(v.gradient_stops[1], (GradientStop{9, 0.2f, c9}));
  EXPECT_EQ(v.gradient_stops[2], (GradientStop{7, 0.8f, c7}));
  EXPECT_EQ(v.gradient_start, c3);
  EXPECT_EQ(v.gradient_end, c7);
  for (std::size_t i = 3; i < kMaxGradientStops; ++i) EXPECT_EQ(v.gradient_stops[i], GradientStop{});
  EXPECT_FALSE(v.legacy_solid_storage);
  EXPECT_EQ(v.style, ColorStyle::Solid);  // style is not touched

  // Sorting before clamping: 1.5 and 1.2 end at 1 and 1 in the order 1.2, 1.5;
  // -0 sorts before +0 although both stay 0.
  ColorValue w;
  const GradientStop in2[] = {{1, 1.5f, kColorRed}, {2, 1.2f, kBlue}, {3, 0.0f, kWhite}, {4, -0.0f, kBlack},
                              {5, -0.5f, kColorRed}, {6, 7.0f, kColorRed}};
  ASSERT_TRUE(w.set_gradient_stops(in2));
  const std::uint32_t ids[] = {5, 4, 3, 2, 1, 6};
  const float positions[] = {0.0f, -0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(w.gradient_stops[i].id, ids[i]) << i;
    EXPECT_EQ(w.gradient_stops[i].position, positions[i]) << i;
  }
}

TEST(ColorValueTest, SetGradientStopsKeepsTheFirstTwentyOfALongerList) {
  std::vector<GradientStop> many;
  for (std::uint32_t i = 0; i < 25; ++i)
    many.push_back({i + 1, 1.0f - static_cast<float>(i) / 40.0f, Color{static_cast<float>(i), 0, 0, 1}});
  ColorValue v;
  ASSERT_TRUE(v.set_gradient_stops(many));
  EXPECT_EQ(v.gradient_stop_count, 20u);
  // The first twenty in list order, then sorted: ids 20 down to 1.
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(v.gradient_stops[i].id, 20u - i);
}

TEST(ColorValueTest, SetGradientStopsRefusesShortListsAndNonFiniteStops) {
  ColorValue v = two_stop(kColorRed, kBlue);
  v.gradient_points_explicit = true;
  const ColorValue before = v;
  const GradientStop one[] = {{1, 0.5f, kWhite}};
  const GradientStop nan_pos[] = {{1, kColorNaN, kWhite}, {2, 1.0f, kWhite}};
  const GradientStop inf_color[] = {{1, 0.0f, kWhite}, {2, 1.0f, Color{kColorInf, 0, 0, 1}}};
  EXPECT_FALSE(v.set_gradient_stops({}));
  EXPECT_FALSE(v.set_gradient_stops(one));
  EXPECT_FALSE(v.set_gradient_stops(nan_pos));
  EXPECT_FALSE(v.set_gradient_stops(inf_color));
  EXPECT_TRUE(same_bits(v, before));
}

TEST(ColorValueTest, EffectiveStops) {
  const EffectiveGradientStops solid = ColorValue::make_solid(kColorRed).effective_gradient_stops();
  EXPECT_EQ(solid.count, 2u);
  EXPECT_EQ(solid.stops[0], (GradientStop{1, 0.0f, kColorRed}));
  EXPECT_EQ(solid.stops[1], (GradientStop{2, 1.0f, kColorRed}));
  EXPECT_EQ(solid.stops[2], GradientStop{});

  // Stored out of order with a count beyond the slot count: sorted copy of 20.
  ColorValue v;
  for (std::size_t i = 0; i < kMaxGradientStops; ++i)
    v.gradient_stops[i] = {static_cast<std::uint32_t>(i), 1.0f - static_cast<float>(i) * 0.05f, kColorRed};
  v.gradient_stop_count = 4000000000u;
  const EffectiveGradientStops eff = v.effective_gradient_stops();
  EXPECT_EQ(eff.count, 20u);
  EXPECT_EQ(eff.stops[0].id, 19u);
  EXPECT_EQ(eff.stops[19].id, 0u);
}

// ---------------------------------------------------------------------------
// Sampling

TEST(ColorValueTest, SampleWithBlend) {
  const ColorValue bw = two_stop(kBlack, kWhite);
  struct Case {
    float t, blend, want_red;
  };
  const Case cases[] = {
      {0.25f, 100, 0.25f}, {0.75f, 100, 0.75f},                     // plain ramp
      {0.49f, 0, 0.0f},    {0.5f, 0, 1.0f},     {0.51f, 0, 1.0f},   // hard step at the midpoint
      {0.2f, 50, 0.0f},    {0.25f, 50, 0.0f},   {0.5f, 50, 0.5f},   // ramp from 0.25 to 0.75
      {0.625f, 50, 0.75f}, {0.8f, 50, 1.0f},
      {0.5f, 150, 0.5f},   {0.25f, -20, 0.0f},                      // blend clamped
      {-3.0f, 100, 0.0f},  {4.0f, 100, 1.0f},   {kColorNaN, 100, 1.0f},  // outside, NaN: last stop
  };
  for (const Case& c : cases) {
    const Color got = bw.sample_gradient_with_blend(c.t, c.blend);
    EXPECT_FLOAT_EQ(got.r, c.want_red) << "t=" << c.t << " blend=" << c.blend;
    EXPECT_EQ(got.a, 1.0f);
  }

  // Two stops at one position: the first colour below it, the second from it on.
  const ColorValue step = gradient_of({{1, 0.4f, kColorRed}, {2, 0.4f, kBlue}});
  EXPECT_EQ(step.sample_gradient_with_blend(0.39f, 100), kColorRed);
  EXPECT_EQ(step.sample_gradient_with_blend(0.4f, 100), kBlue);
  EXPECT_EQ(step.sample_gradient_with_blend(0.9f, 100), kBlue);

  // Three stops: the middle pair is reached.
  const ColorValue three = gradient_of({{1, 0.0f, kColorRed}, {2, 0.5f, kWhite}, {3, 1.0f, kBlue}});
  const Color mid = three.sample_gradient_with_blend(0.75f, 100);
  EXPECT_FLOAT_EQ(mid.r, 0.5f);
  EXPECT_FLOAT_EQ(mid.b, 1.0f);
}

// ---------------------------------------------------------------------------
// Geometry

TEST(ColorValueTest, GradientPoints) {
  ColorValue v = ColorValue::make_solid(kColorRed);
  GradientPoints p = v.gradient_points();
  EXPECT_EQ(p.start, (Vec2{-100, 0}));
  EXPECT_EQ(p.end, (Vec2{100, 0}));

  v.gradient_angle = 90;
  p = v.gradient_points();
  EXPECT_NEAR(p.start.x, 0, 1e-4);
  EXPECT_NEAR(p.start.y, -100, 1e-4);
  EXPECT_NEAR(p.end.x, 0, 1e-4);
  EXPECT_NEAR(p.end.y, 100, 1e-4);

  v.gradient_length = kColorNaN;  // counts as 0
  p = v.gradient_points();
  EXPECT_EQ(p.start, p.end);

  ColorValue r;
  r.style = ColorStyle::Radial;
  r.gradient_center = {10, 20};
  r.gradient_radius = -5;
  p = r.gradient_points();
  EXPECT_EQ(p.start, (Vec2{10, 20}));
  EXPECT_EQ(p.end, (Vec2{10, 20}));
  r.gradient_radius = 50;
  EXPECT_EQ(r.gradient_points().end, (Vec2{60, 20}));

  // Migration overwrites points that were already explicit.
  r.gradient_points_explicit = true;
  r.gradient_point_start = {1, 1};
  r.gradient_point_end = {2, 2};
  EXPECT_EQ(r.gradient_points().start, (Vec2{1, 1}));
  r.migrate_legacy_gradient_geometry();
  EXPECT_TRUE(r.gradient_points_explicit);
  EXPECT_EQ(r.gradient_point_start, (Vec2{10, 20}));
  EXPECT_EQ(r.gradient_point_end, (Vec2{60, 20}));
}

// ---------------------------------------------------------------------------
// Equality and hashing

TEST(ColorValueTest, EqualityAndHashOfStorageBehindTheCount) {
  ColorValue a = two_stop(kColorRed, kBlue);
  ColorValue b = a;
  b.gradient_stops[5].id = 99;  // behind the count
  EXPECT_NE(a, b);
  Hasher ha, hb;
  hash_into(a, ha);
  hash_into(b, hb);
  EXPECT_EQ(ha.finish(), hb.finish());

  ColorValue nan = a;
  nan.gradient_angle = kColorNaN;
  EXPECT_NE(nan, nan);

  ColorValue neg = a;
  neg.gradient_angle = -0.0f;  // equal to +0, hashed by bit pattern
  EXPECT_EQ(neg, a);
  Hasher hn;
  hash_into(neg, hn);
  EXPECT_NE(hn.finish(), ha.finish());
}

TEST(ColorValueTest, HashFeedsTheFieldsInOrder) {
  ColorValue v = gradient_of({{7, 0.25f, kColorRed}, {8, 0.75f, kBlue}});
  v.style = ColorStyle::Radial;
  v.solid = Color{0.5f, 0.25f, 0.125f, 1};
  v.gradient_center = {3, 4};
  v.gradient_points_explicit = true;
  v.gradient_stop_count = 2;

  Hasher want;
  want.write_u64(2);  // Radial
  for (const Color& c : {v.solid, kColorRed, kBlue})
    for (float f : {c.r, c.g, c.b, c.a}) want.write_f32(f);
  want.write_u32(2);
  for (const GradientStop& s : {GradientStop{7, 0.25f, kColorRed}, GradientStop{8, 0.75f, kBlue}}) {
    want.write_u32(s.id);
    want.write_f32(s.position);
    for (float f : {s.color.r, s.color.g, s.color.b, s.color.a}) want.write_f32(f);
  }
  for (float f : {-100.0f, 0.0f, 100.0f, 0.0f}) want.write_f32(f);
  want.write_u8(1);
  for (float f : {3.0f, 4.0f, 0.0f, 200.0f, 100.0f}) want.write_f32(f);
  want.write_u8(0);

  Hasher got;
  hash_into(v, got);
  EXPECT_EQ(got.finish(), want.finish());

  // The exact bytes of a solid colour: 8 + 48 + 4 + 16 + 1 + 20 + 1 bytes.
  const ColorValue solid = ColorValue::make_solid(kColorRed);
  std::vector<unsigned char> bytes;
  auto put = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  const std::uint64_t style = 0;
  put(&style, 8);
  for (int i = 0; i < 3; ++i)
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f}) put(&f, 4);
  const std::uint32_t count = 0;
  put(&count, 4);
  for (float f : {-100.0f, 0.0f, 100.0f, 0.0f}) put(&f, 4);
  bytes.push_back(0);
  for (float f : {0.0f, 0.0f, 0.0f, 200.0f, 100.0f}) put(&f, 4);
  bytes.push_back(0);
  ASSERT_EQ(bytes.size(), 98u);
  Hasher hs;
  hash_into(solid, hs);
  EXPECT_EQ(hs.finish(), siphash13(std::as_bytes(std::span(bytes))));
}

TEST(ColorValueTest, DebugTextNamesTypeAndFields) {
  const std::string c = debug_text(Color{1, 0.5f, 0, 1});
  EXPECT_EQ(c, "Color { r: 1, g: 0.5, b: 0, a: 1 }");
  const std::string v = debug_text(ColorValue::make_solid(kColorRed));
  EXPECT_EQ(v.rfind("ColorValue { style: Solid, solid: Color {", 0), 0u);
  EXPECT_NE(v.find("gradient_stop_count: 0"), std::string::npos);
  EXPECT_LT(v.find("gradient_radius"), v.find("legacy_solid_storage"));
}

// ---------------------------------------------------------------------------
// Interpolation and channels

TEST(ColorValueTest, LerpSolidToSolidSwitchesStyleAtHalf) {
  ColorValue a = ColorValue::make_solid(kColorRed);
  ColorValue b = ColorValue::make_solid(kBlue);
  b.style = ColorStyle::Radial;
  b.gradient_stops[0].id = 42;
  using A = Animatable<ColorValue>;
  const ColorValue at0 = A::lerp(a, b, 0.0f);
  EXPECT_EQ(at0.solid, kColorRed);
  EXPECT_EQ(at0.style, ColorStyle::Solid);
  const ColorValue at_half = A::lerp(a, b, 0.5f);
  EXPECT_EQ(at_half.style, ColorStyle::Radial);
  EXPECT_EQ(at_half.gradient_stops[0].id, 42u);
  EXPECT_EQ(at_half.solid, (Color{0.5f, 0, 0.5f, 1}));
  EXPECT_EQ(at_half.gradient_start, (Color{0.5f, 0, 0.5f, 1}));
  const ColorValue at_nan = A::lerp(a, b, kColorNaN);
  EXPECT_EQ(at_nan.style, ColorStyle::Radial);
  EXPECT_FALSE(A::is_finite(at_nan));  // a property refuses this result
}

TEST(ColorValueTest, LerpEqualStopCountsBlendsStopByStop) {
  ColorValue a = gradient_of({{1, 0.0f, kBlack}, {2, 0.4f, kBlack}, {3, 1.0f, kBlack}});
  ColorValue b = gradient_of({{11, 0.2f, kWhite}, {12, 0.8f, kWhite}, {13, 0.9f, kWhite}});
  a.legacy_solid_storage = true;
  b.legacy_solid_storage = true;
  const ColorValue m = Animatable<ColorValue>::lerp(a, b, 0.25f);
  EXPECT_EQ(m.gradient_stop_count, 3u);
  const float want_pos[] = {0.05f, 0.5f, 0.975f};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m.gradient_stops[i].id, static_cast<std::uint32_t>(i + 1));
    EXPECT_FLOAT_EQ(m.gradient_stops[i].position, want_pos[i]);
    EXPECT_FLOAT_EQ(m.gradient_stops[i].color.r, 0.25f);
  }
  EXPECT_FALSE(m.legacy_solid_storage);
  EXPECT_EQ(Animatable<ColorValue>::lerp(a, b, 0.75f).gradient_stops[0].id, 11u);

  // Extrapolated positions are sorted and clamped again.
  const ColorValue far = Animatable<ColorValue>::lerp(a, b, 3.0f);
  const std::uint32_t far_ids[] = {11, 13, 12};
  const float far_pos[] = {0.6f, 0.7f, 1.0f};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(far.gradient_stops[i].id, far_ids[i]);
    EXPECT_FLOAT_EQ(far.gradient_stops[i].position, far_pos[i]);
  }
}

TEST(ColorValueTest, LerpDifferentStopCountsSwitchesTheStopList) {
  const ColorValue a = gradient_of({{1, 0.0f, kColorRed}, {2, 0.5f, kColorRed}, {3, 1.0f, kBlue}});
  ColorValue b = gradient_of({{1, 0.0f, kBlue}, {2, 0.3f, kBlue}, {3, 0.6f, kBlue}, {4, 1.0f, kColorRed}});
  b.legacy_solid_storage = true;
  using A = Animatable<ColorValue>;
  const ColorValue m4 = A::lerp(a, b, 0.4f);
  EXPECT_EQ(m4.gradient_stops, a.gradient_stops);
  EXPECT_EQ(m4.gradient_stop_count, 3u);
  EXPECT_FLOAT_EQ(m4.gradient_start.r, 0.6f);  // red -> blue at 0.4
  EXPECT_FLOAT_EQ(m4.gradient_start.b, 0.4f);
  EXPECT_FLOAT_EQ(m4.gradient_end.r, 0.4f);    // blue -> red at 0.4
  EXPECT_TRUE(m4.legacy_solid_storage);
  const ColorValue m6 = A::lerp(a, b, 0.6f);
  EXPECT_EQ(m6.gradient_stops, b.gradient_stops);
  EXPECT_EQ(m6.gradient_stop_count, 4u);
}

TEST(ColorValueTest, Channels) {
  using A = Animatable<ColorValue>;
  ColorValue radial = gradient_of({{1, 0.9f, kColorRed}, {2, 0.1f, kBlue}});
  radial.style = ColorStyle::Radial;
  // Entry 0 in stored order is the lowest one after sorting; make it the
  // higher one to show the write goes to slot 0 regardless.
  std::swap(radial.gradient_stops[0], radial.gradient_stops[1]);
  A::set_channel(radial, 'g', 0.5f);
  EXPECT_EQ(radial.gradient_start.g, 0.5f);
  EXPECT_EQ(radial.gradient_stops[0].color.g, 0.5f);
  EXPECT_EQ(radial.gradient_stops[0].position, 0.9f);
  EXPECT_EQ(radial.gradient_stops[1].color.g, 0.0f);
  EXPECT_EQ(radial.solid.g, 0.0f);
  EXPECT_EQ(A::get_channel(radial, 'g'), 0.5f);
  EXPECT_EQ(A::get_channel(radial, 'x'), radial.gradient_start.r);

  ColorValue one = radial;
  one.gradient_stop_count = 1;
  A::set_channel(one, 'b', 0.25f);
  EXPECT_EQ(one.gradient_start.b, 0.25f);
  EXPECT_NE(one.gradient_stops[0].color.b, 0.25f);

  ColorValue solid = ColorValue::make_solid(kColorRed);
  A::set_channel(solid, 'a', 0.5f);
  EXPECT_EQ(solid.solid.a, 0.5f);
  EXPECT_EQ(solid.gradient_start.a, 1.0f);
  EXPECT_EQ(A::get_channel(solid, 'q'), 1.0f);  // unknown letters read red

  // Unknown letters and non-finite numbers change nothing.
  const ColorValue before = solid;
  for (float bad : {kColorNaN, kColorInf, -kColorInf}) A::set_channel(solid, 'r', bad);
  A::set_channel(solid, 'x', 0.0f);
  EXPECT_TRUE(same_bits(solid, before));

  Color c = kColorRed;
  Animatable<Color>::set_channel(c, 'g', kColorNaN);
  Animatable<Color>::set_channel(c, 'z', 0.5f);
  EXPECT_EQ(c, kColorRed);
  EXPECT_EQ(Animatable<Color>::get_channel(c, 'z'), 1.0f);
}

// ---------------------------------------------------------------------------
// Script conversion

class ColorLuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = LuaState::create();
    ASSERT_TRUE(s);
    state_.emplace(std::move(*s));
    L = state_->get();
  }
  std::optional<ColorValue> value_of(const std::string& expr) {
    const std::string chunk = "return " + expr;
    EXPECT_EQ(luaL_loadstring(L, chunk.c_str()), LUA_OK) << expr;
    EXPECT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << expr;
    auto v = Animatable<ColorValue>::from_lua_value(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0) << expr;
    return v;
  }
  std::optional<Color> color_of(const std::string& expr) {
    const std::string chunk = "return " + expr;
    EXPECT_EQ(luaL_loadstring(L, chunk.c_str()), LUA_OK) << expr;
    EXPECT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << expr;
    auto v = Animatable<Color>::from_lua_value(L, -1);
    lua_pop(L, 1);
    return v;
  }
  std::optional<LuaState> state_;
  lua_State* L = nullptr;
};

TEST_F(ColorLuaTest, PlainColourForms) {
  struct Case {
    const char* expr;
    std::optional<Color> want;
  };
  const Case cases[] = {
      {"{1, 0, 0}", kColorRed},
      {"{r = 1, g = 0.5, b = 0}", Color{1, 0.5f, 0, 1}},
      {"{1, 0.5, 0, 0.8}", Color{1, 0.5f, 0, 0.8f}},
      {"{r = '1', g = '0.5', b = 0, a = 'x'}", Color{1, 0.5f, 0, 1}},  // numeric text; bad alpha is 1
      {"{r = 2, g = -1, b = 300}", Color{2, -1, 300, 1}},              // no clamping, no scaling
      {"{r = 1, [2] = 0.5, b = 0}", Color{1, 0.5f, 0, 1}},
      {"'red'", std::nullopt},
      {"7", std::nullopt},
      {"{r = 0/0, g = 0, b = 0}", std::nullopt},   // NaN refused
      {"{1, 0, 1/0}", std::nullopt},               // infinity refused
      {"{1, 0, 0, -1/0}", std::nullopt},
      {"{1e300, 0, 0}", std::nullopt},             // beyond f32
  };
  for (const Case& c : cases) {
    const auto v = value_of(c.expr);
    if (!c.want) {
      EXPECT_FALSE(v) << c.expr;
      continue;
    }
    ASSERT_TRUE(v) << c.expr;
    EXPECT_EQ(*v, ColorValue::make_solid(*c.want)) << c.expr;
  }
  // {r = 1, g = 0} lacks b: read as an (empty) gradient description.
  EXPECT_EQ(value_of("{r = 1, g = 0}"), ColorValue{});

  EXPECT_EQ(color_of("{r = 1, g = 0, b = 0}"), kColorRed);
  EXPECT_EQ(color_of("{r = 1, g = 0, b = 0, a = 0.5}"), (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(color_of("{1, 0, 0}"), std::nullopt);  // positions are not read for a bare colour
  EXPECT_EQ(color_of("{r = 0/0, g = 0, b = 0}"), std::nullopt);
  EXPECT_EQ(color_of("'red'"), std::nullopt);
}

TEST_F(ColorLuaTest, GradientDescriptions) {
  auto v = value_of(
      "{style = 'linear', start = {1, 0, 0}, ['end'] = {r = 0, g = 0, b = 1},"
      " stops = {{position = 0.8, color = {0, 1, 0}}, {0.1, {r = 1, g = 1, b = 1, a = 0.5}}},"
      " angle = 30, size = 50, length = 70, blend = 150, radius = 20}");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->style, ColorStyle::Linear);
  EXPECT_EQ(v->gradient_stop_count, 2u);
  EXPECT_EQ(v->gradient_stops[0], (GradientStop{2, 0.1f, Color{1, 1, 1, 0.5f}}));
  EXPECT_EQ(v->gradient_stops[1], (GradientStop{1, 0.8f, Color{0, 1, 0, 1}}));
  EXPECT_EQ(v->gradient_start, (Color{1, 1, 1, 0.5f}));  // the stops win over "start"
  EXPECT_EQ(v->gradient_end, (Color{0, 1, 0, 1}));
  EXPECT_EQ(v->gradient_angle, 30.0f);
  EXPECT_EQ(v->gradient_length, 50.0f);  // "size" wins
  EXPECT_EQ(v->gradient_radius, 100.0f);  // "blend" wins, clamped
  EXPECT_FALSE(v->gradient_points_explicit);

  // One stop keeps count 0, so the value samples between start and end.
  v = value_of("{style = 'radial', start = {1, 0, 0}, ['end'] = {0, 0, 1}, stops = {{0.5, {0, 1, 0}}},"
               " length = -20}");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->style, ColorStyle::Radial);
  EXPECT_EQ(v->gradient_stop_count, 0u);
  EXPECT_EQ(v->sample_gradient_with_blend(0.0f, 100), kColorRed);
  EXPECT_EQ(v->gradient_length, 0.0f);

  // Explicit points: centre at the midpoint, angle from the direction.
  v = value_of("{style = 'linear', x1 = 0, y1 = 0, x2 = 0, y2 = 100, angle = 12}");
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->gradient_points_explicit);
  EXPECT_EQ(v->gradient_center, (Vec2{0, 50}));
  EXPECT_FLOAT_EQ(v->gradient_angle, 90.0f);
  v = value_of("{style = 'radial', x1 = 5, y1 = 5, x2 = 5, y2 = 5, angle = 12}");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->gradient_center, (Vec2{5, 5}));
  EXPECT_EQ(v->gradient_angle, 12.0f);  // coincident points keep the angle
  v = value_of("{x2 = 50}");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->gradient_point_start, (Vec2{-100, 0}));
  EXPECT_EQ(v->gradient_point_end, (Vec2{50, 0}));
  EXPECT_EQ(v->style, ColorStyle::Solid);

  // Style matching is exact; anything else is Solid.
  EXPECT_EQ(value_of("{style = 'Linear'}")->style, ColorStyle::Solid);
  EXPECT_EQ(value_of("{style = 'radial', center = 3}")->gradient_center, (Vec2{0, 0}));
  EXPECT_EQ(value_of("{center = {4, '5'}}")->gradient_center, (Vec2{4, 5}));
  EXPECT_EQ(value_of("{solid = 'red'}"), ColorValue{});  // a non-table colour is ignored
}

TEST_F(ColorLuaTest, UnreadableGradientDescriptionsGiveNothing) {
  for (const char* expr : {
           "{solid = {r = 1, g = 0}}",           // colour table without b
           "{start = {1, 0}}",
           "{stops = {{0, {1, 0, 0}}, 5}}",      // an entry that is no table
           "{stops = {{0, {1, 0, 0}}, {{1, 0, 0}}}}",  // no position
           "{stops = {{0, {1, 0, 0}}, {1}}}",    // no colour
           "{stops = {{0, {1, 0, 0}}, {position = 1, color = {1, 0}}}}",
           "{center = {1}}",
           "{angle = 0/0}",                      // non-finite numbers never enter
           "{size = 1/0}",
           "{x1 = -1/0}",
           "{stops = {{0/0, {1, 0, 0}}, {1, {0, 0, 1}}}}",
           "{x1 = 3e38, x2 = 3e38, style = 'linear'}",  // the midpoint would overflow
       }) {
    EXPECT_FALSE(value_of(expr)) << expr;
  }
}

TEST_F(ColorLuaTest, LongStopListsKeepTheFirstTwenty) {
  std::string expr = "{stops = {";
  for (int i = 0; i < 1000; ++i) expr += "{" + std::to_string(1.0 - i / 1000.0) + ", {1, 0, 0}},";
  expr += "}}";
  const auto v = value_of(expr);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->gradient_stop_count, 20u);
  EXPECT_EQ(v->gradient_stops[0].id, 20u);
  EXPECT_EQ(v->gradient_stops[19].id, 1u);
}

}  // namespace
}  // namespace quorble::core
