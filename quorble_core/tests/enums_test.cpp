#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "core/base/lua_value.h"
#include "core/types/enums.h"

namespace quorble::core {
namespace {

constexpr float kEnumsNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kEnumsInf = std::numeric_limits<float>::infinity();

// Every variant of E written and read back, by name and as a single-member
// object; the index order is the declared one.
template <class E>
void expect_round_trips() {
  for (std::size_t i = 0; i < kEnumCount<E>; ++i) {
    const E e = *enum_from_index<E>(i);
    const nlohmann::json written = write_enum_json(e);
    ASSERT_TRUE(written.is_string());
    auto back = read_enum_json<E>(written);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, e) << written.dump();

    auto obj = read_enum_json<E>(nlohmann::json{{written.get<std::string>(), nullptr}});
    ASSERT_TRUE(obj) << obj.error().message;
    EXPECT_EQ(*obj, e);

    auto text = read_enum_json_text<E>(" \"" + written.get<std::string>() + "\"\n");
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_EQ(*text, e);
  }
}

TEST(EnumsTest, EveryEnumRoundTripsThroughJson) {
  expect_round_trips<BlendMode>();
  expect_round_trips<MaskMode>();
  expect_round_trips<StrokeLineCap>();
  expect_round_trips<StrokeLineJoin>();
  expect_round_trips<GradientType>();
  expect_round_trips<TextAlign>();
  expect_round_trips<TextLayoutMode>();
  expect_round_trips<TextVerticalAlign>();
  expect_round_trips<TextGradientScope>();
  expect_round_trips<InterpolationType>();
  expect_round_trips<ColorStyle>();
  expect_round_trips<PathOperation>();
}

TEST(EnumsTest, WrittenNamesAndIndexes) {
  struct Case {
    std::string_view written;
    std::size_t index;
    std::size_t count;
  };
  const std::pair<Case, Case> cases[] = {
      {{enum_json_name(BlendMode::SoftLight), enum_index(BlendMode::SoftLight), kEnumCount<BlendMode>},
       {"SoftLight", 5, 18}},
      {{enum_json_name(BlendMode::Luminosity), enum_index(BlendMode::Luminosity), kEnumCount<BlendMode>},
       {"Luminosity", 17, 18}},
      {{enum_json_name(TextGradientScope::EachCharacter), enum_index(TextGradientScope::EachCharacter),
        kEnumCount<TextGradientScope>},
       {"EachCharacter", 1, 2}},
      {{enum_json_name(TextVerticalAlign::FontCenter), enum_index(TextVerticalAlign::FontCenter),
        kEnumCount<TextVerticalAlign>},
       {"FontCenter", 0, 3}},
      {{enum_json_name(InterpolationType::Hold), enum_index(InterpolationType::Hold),
        kEnumCount<InterpolationType>},
       {"Step", 2, 3}},
      {{enum_json_name(StrokeLineCap::Round), enum_index(StrokeLineCap::Round), kEnumCount<StrokeLineCap>},
       {"Round", 1, 2}},
  };
  for (const auto& [got, want] : cases) {
    EXPECT_EQ(got.written, want.written);
    EXPECT_EQ(got.index, want.index) << want.written;
    EXPECT_EQ(got.count, want.count) << want.written;
  }
  EXPECT_EQ(enum_name(InterpolationType::Hold), "Hold");
  EXPECT_EQ(enum_name(MaskMode::InverseLuminance), "InverseLuminance");
  EXPECT_EQ(enum_name(ColorStyle::Radial), "Radial");
}

TEST(EnumsTest, InterpolationReadsHoldAndStepAsIndexTwo) {
  for (const char* name : {"Hold", "Step"}) {
    auto v = read_enum_json<InterpolationType>(nlohmann::json(name));
    ASSERT_TRUE(v) << name;
    EXPECT_EQ(*v, InterpolationType::Hold);
    EXPECT_EQ(write_enum_json(*v), nlohmann::json("Step"));
  }
  auto bad = read_enum_json<InterpolationType>(nlohmann::json("hold"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message,
            "unknown variant `hold`, expected one of `Linear`, `Bezier`, `Hold`, `Step`");
}

TEST(EnumsTest, TreeReaderErrors) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"("normal")",
       "unknown variant `normal`, expected one of `Normal`, `Add`, `Multiply`, `Screen`, `Overlay`, "
       "`SoftLight`, `HardLight`, `Difference`, `Exclusion`, `ColorDodge`, `ColorBurn`, `Darken`, "
       "`Lighten`, `Subtract`, `Hue`, `Saturation`, `Color`, `Luminosity`"},
      {R"(2)", "invalid type: integer `2`, expected string or map"},
      {R"(null)", "invalid type: unit value, expected string or map"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"Multiply": null, "Add": null})", "invalid value: map, expected map with a single key"},
      {R"({"Multiply": 0})", "invalid type: integer `0`, expected unit"},
      // The name is checked before the member's value.
      {R"({"NORMAL": 0})",
       "unknown variant `NORMAL`, expected one of `Normal`, `Add`, `Multiply`, `Screen`, `Overlay`, "
       "`SoftLight`, `HardLight`, `Difference`, `Exclusion`, `ColorDodge`, `ColorBurn`, `Darken`, "
       "`Lighten`, `Subtract`, `Hue`, `Saturation`, `Color`, `Luminosity`"},
  };
  for (const Case& c : cases) {
    auto v = read_enum_json<BlendMode>(nlohmann::json::parse(c.json));
    ASSERT_FALSE(v) << c.json;
    EXPECT_EQ(v.error().message, c.message) << c.json;
  }
  auto multiply = read_enum_json<BlendMode>(nlohmann::json::parse(R"({"Multiply": null})"));
  ASSERT_TRUE(multiply);
  EXPECT_EQ(*multiply, BlendMode::Multiply);

  auto square = read_enum_json<StrokeLineCap>(nlohmann::json("Square"));
  ASSERT_FALSE(square);
  EXPECT_EQ(square.error().message, "unknown variant `Square`, expected `Butt` or `Round`");
}

TEST(EnumsTest, TextReaderAddsPositionAndRejectsPadding) {
  auto ok = read_enum_json_text<TextVerticalAlign>("{ \"Baseline\" : null }");
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(*ok, TextVerticalAlign::Baseline);

  for (const char* text : {"\" Normal\"", "\"Normal\" x", "{\"Normal\": 1}", "3", "{}"}) {
    auto v = read_enum_json_text<BlendMode>(text);
    ASSERT_FALSE(v) << text;
    ASSERT_TRUE(v.error().position.has_value()) << text;
  }
  auto unit = read_enum_json_text<BlendMode>("{\"Normal\": 1}");
  EXPECT_EQ(unit.error().text(), "invalid type: integer `1`, expected unit at line 1 column 12");
}

TEST(EnumsTest, ChannelsAndScalarUseTheIndex) {
  struct Case {
    float v;
    BlendMode want;
  };
  const Case cases[] = {
      {2.5f, BlendMode::Screen},      {17.4f, BlendMode::Luminosity}, {17.5f, BlendMode::Hue},
      {-0.4f, BlendMode::Normal},     {-7.0f, BlendMode::Normal},     {kEnumsNaN, BlendMode::Hue},
      {kEnumsInf, BlendMode::Hue},         {-kEnumsInf, BlendMode::Hue},        {0.49f, BlendMode::Normal},
  };
  for (const Case& c : cases) {
    BlendMode m = BlendMode::Hue;  // stays when the number gives no variant
    Animatable<BlendMode>::set_channel(m, 'r', c.v);
    EXPECT_EQ(m, c.want) << c.v;
    const auto built = Animatable<BlendMode>::from_f32_scalar(c.v);
    if (c.want == BlendMode::Hue) EXPECT_FALSE(built) << c.v;
    else EXPECT_EQ(built, c.want) << c.v;
  }
  EXPECT_EQ(Animatable<BlendMode>::get_channel(BlendMode::Color, 'r'), 16.0f);
  EXPECT_EQ(Animatable<BlendMode>::get_channel(BlendMode::Color, 'z'), 16.0f);
  EXPECT_EQ(Animatable<TextVerticalAlign>::to_f32_scalar(TextVerticalAlign::Baseline), 1.0f);
}

TEST(EnumsTest, LerpSwitchesAtHalf) {
  using A = Animatable<MaskMode>;
  EXPECT_EQ(A::lerp(MaskMode::Alpha, MaskMode::Luminance, 0.4999f), MaskMode::Alpha);
  EXPECT_EQ(A::lerp(MaskMode::Alpha, MaskMode::Luminance, 0.5f), MaskMode::Luminance);
  EXPECT_EQ(A::lerp(MaskMode::Alpha, MaskMode::Luminance, 1.0f), MaskMode::Luminance);
  // A progress computed in f64 and rounded to f32 already reaches 0.5.
  EXPECT_EQ(A::lerp(MaskMode::Alpha, MaskMode::Luminance, static_cast<float>(0.49999999)),
            MaskMode::Luminance);
}

class EnumsLuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = LuaState::create();
    ASSERT_TRUE(s);
    state_.emplace(std::move(*s));
    L = state_->get();
  }
  // Pushes the value of a Lua expression.
  void push(const std::string& expr) {
    const std::string chunk = "return " + expr;
    ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), LUA_OK) << expr;
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << expr;
  }
  std::optional<LuaState> state_;
  lua_State* L = nullptr;
};

TEST_F(EnumsLuaTest, FromLuaValueReadsOnlyStringsAsJsonText) {
  struct Case {
    const char* expr;
    std::optional<BlendMode> want;
  };
  const Case cases[] = {
      {"'Overlay'", BlendMode::Overlay},
      {R"('\\u0041dd')", BlendMode::Add},  // a JSON escape, decoded before matching
      {"3", std::nullopt},
      {"'3'", std::nullopt},
      {"true", std::nullopt},
      {"{'Normal'}", std::nullopt},
      {"'normal'", std::nullopt},
      {"' Normal'", std::nullopt},
      {R"('Nor"mal')", std::nullopt},
      {R"('Normal\\')", std::nullopt},
      {"'Normal\\n'", std::nullopt},  // a raw control character inside the string
      {"'\\xff'", std::nullopt},      // not UTF-8
  };
  for (const Case& c : cases) {
    push(c.expr);
    EXPECT_EQ(Animatable<BlendMode>::from_lua_value(L, -1), c.want) << c.expr;
    lua_pop(L, 1);
  }
  push("3");
  EXPECT_FALSE(Animatable<TextAlign>::from_lua_value(L, -1));
  EXPECT_FALSE(Animatable<StrokeLineCap>::from_lua_value(L, -1));
  lua_pop(L, 1);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(EnumsLuaTest, ScriptOptionReaderMessages) {
  struct Case {
    const char* expr;
    const char* message;
  };
  const std::string unknown_one =
      "deserialize error: unknown variant `1`, expected one of `Normal`, `Add`, `Multiply`, "
      "`Screen`, `Overlay`, `SoftLight`, `HardLight`, `Difference`, `Exclusion`, `ColorDodge`, "
      "`ColorBurn`, `Darken`, `Lighten`, `Subtract`, `Hue`, `Saturation`, `Color`, `Luminosity`";
  const Case cases[] = {
      {"1", "deserialize error: bad enum value"},
      {"nil", "deserialize error: bad enum value"},
      {"{Normal = true}", "deserialize error: invalid type: newtype variant, expected unit variant"},
      {"{}", "deserialize error: invalid value: map, expected map with a single key"},
      {"{Normal = 1, Add = 2}", "deserialize error: invalid value: map, expected map with a single key"},
      {"{'Normal'}", unknown_one.c_str()},
  };
  for (const Case& c : cases) {
    push(c.expr);
    auto v = blend_mode_from_script(L, -1);
    ASSERT_FALSE(v) << c.expr;
    EXPECT_EQ(v.error(), c.message) << c.expr;
    lua_pop(L, 1);
  }
  // Taken verbatim: no escape decoding, unlike from_lua_value.
  push(R"('\\u0041dd')");
  auto escaped = blend_mode_from_script(L, -1);
  ASSERT_FALSE(escaped);
  EXPECT_EQ(escaped.error().rfind("deserialize error: unknown variant `\\u0041dd`", 0), 0u);
  lua_pop(L, 1);

  push("'InverseAlpha'");
  EXPECT_EQ(mask_mode_from_script(L, -1), MaskMode::InverseAlpha);
  lua_pop(L, 1);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(EnumsLuaTest, ScriptWriterPushesTheName) {
  ASSERT_TRUE(push_enum_lua(L, BlendMode::ColorDodge));
  ASSERT_TRUE(push_enum_lua(L, MaskMode::InverseLuminance));
  EXPECT_STREQ(lua_tostring(L, -2), "ColorDodge");
  EXPECT_STREQ(lua_tostring(L, -1), "InverseLuminance");
  // What the writer gives, the reader takes back.
  EXPECT_EQ(blend_mode_from_script(L, -2), BlendMode::ColorDodge);
  lua_pop(L, 2);
}

}  // namespace
}  // namespace quorble::core
