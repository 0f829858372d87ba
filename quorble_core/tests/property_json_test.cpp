#include "core/property/property_json.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/types/color.h"
#include "core/types/enums.h"
#include "core/types/path.h"
#include "core/types/plain_values.h"
#include "core/types/shape_type.h"
#include "core/types/text_style.h"

namespace quorble::core {
namespace {

Json property_json_parse(std::string_view text) { return Json::parse(text); }

template <class T>
Property<T> keyed(T base, std::initializer_list<PropertyKeyframe<T>> keyframes,
                  std::optional<std::string> expression = std::nullopt) {
  Property<T> p(std::move(base));
  for (const auto& k : keyframes) EXPECT_TRUE(p.add_keyframe_full(k));
  p.set_expression(std::move(expression));
  return p;
}

template <class T>
std::string tree_text(const Property<T>& p) {
  auto tree = write_property(p);
  EXPECT_TRUE(tree.has_value());
  return tree ? json_to_text(*tree) : std::string();
}

template <class T>
std::string pretty_text(const Property<T>& p) {
  JsonWriter w(JsonStyle::Pretty);
  write_property(w, p);
  return std::move(w).take();
}

template <class T>
std::string compact_text(const Property<T>& p) {
  JsonWriter w(JsonStyle::Compact);
  write_property(w, p);
  return std::move(w).take();
}

// ---- Writers ----------------------------------------------------------------------

TEST(PropertyJsonWriteTest, ChoosesBareOrObjectForm) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const PropertyKeyframe<float> hold{1.0, 2.0f, {0.5f, 0.25f}, {0.0f, 1.0f}, InterpolationType::Hold};
  const struct {
    const char* name;
    Property<float> property;
    std::string_view text;  // same in both sinks for these values
  } cases[] = {
      {"bare base", Property<float>(0.5f), "0.5"},
      {"NaN base", Property<float>(nan), "null"},
      {"infinite base", Property<float>(inf), "null"},
      {"empty expression", keyed(0.5f, {}, ""), R"({"base":0.5,"expression":""})"},
      {"keyframes without expression", keyed(0.5f, {hold}),
       R"({"base":0.5,"keyframes":[{"ease_in":[0.5,0.25],"ease_out":[0.0,1.0],"interpolation":"Step","time":1.0,"value":2.0}]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tree_text(c.property), c.text) << c.name;
  }
  // Pretty text keeps the declared member order of the keyframe object.
  JsonWriter w(JsonStyle::Compact);
  write_property(w, keyed(0.5f, {hold}, "time"));
  EXPECT_EQ(std::move(w).take(),
            R"({"base":0.5,"expression":"time","keyframes":[{"time":1.0,"value":2.0,"ease_in":[0.5,0.25],"ease_out":[0.0,1.0],"interpolation":"Step"}]})");
}

TEST(PropertyJsonWriteTest, PlainBareForms) {
  EXPECT_EQ(tree_text(Property<bool>(true)), "true");
  EXPECT_EQ(tree_text(Property<std::uint32_t>(4294967295u)), "4294967295");
  EXPECT_EQ(tree_text(Property<std::string>("a\"b\n")), R"("a\"b\n")");
  EXPECT_EQ(tree_text(Property<Vec2>(Vec2{1.5f, -2.0f})), "[1.5,-2.0]");
  EXPECT_EQ(compact_text(Property<Vec3>(Vec3{1.0f, 2.0f, 3.0f})), "[1.0,2.0,3.0]");
  EXPECT_EQ(compact_text(Property<std::string>("x")), R"("x")");
}

TEST(PropertyJsonWriteTest, TreeAndPrettyTextDifferInKeyOrderAndF32Digits) {
  const auto p = keyed(0.1f, {{0.25, 0.1f, {1.0f, 1.0f}, {0.0f, 0.0f}, InterpolationType::Bezier}});
  auto tree = write_property(p);
  ASSERT_TRUE(tree);
  EXPECT_EQ(json_to_text(*tree, JsonStyle::Compact),
            R"({"base":0.10000000149011612,"keyframes":[{"ease_in":[1.0,1.0],"ease_out":[0.0,0.0],)"
            R"("interpolation":"Bezier","time":0.25,"value":0.10000000149011612}]})");
  EXPECT_EQ(pretty_text(p),
            "{\n"
            "  \"base\": 0.1,\n"
            "  \"keyframes\": [\n"
            "    {\n"
            "      \"time\": 0.25,\n"
            "      \"value\": 0.1,\n"
            "      \"ease_in\": [\n"
            "        1.0,\n"
            "        1.0\n"
            "      ],\n"
            "      \"ease_out\": [\n"
            "        0.0,\n"
            "        0.0\n"
            "      ],\n"
            "      \"interpolation\": \"Bezier\"\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST(PropertyJsonWriteTest, FieldsAndOptionalFields) {
  Json object = Json::object();
  object["opacity"] = "stale";
  ASSERT_TRUE(write_property_field(object, "opacity", Property<float>(0.5f)));
  ASSERT_TRUE(write_optional_property_field(object, "split_x", std::optional<Property<float>>()));
  ASSERT_TRUE(write_optional_property_field(object, "split_y", std::optional(Property<float>(2.0f))));
  EXPECT_EQ(json_to_text(object), R"({"opacity":0.5,"split_x":null,"split_y":2.0})");

  JsonWriter w(JsonStyle::Compact);
  w.begin_object();
  write_property_field(w, "opacity", Property<float>(0.5f));
  write_optional_property_field(w, "split_x", std::optional<Property<float>>());
  write_optional_property_field(w, "split_y", std::optional(keyed(2.0f, {}, "t")));
  w.end_object();
  EXPECT_EQ(std::move(w).take(),
            R"({"opacity":0.5,"split_x":null,"split_y":{"base":2.0,"expression":"t"}})");

  // A value that is not an object gets an error, not an exception.
  Json number = 3;
  EXPECT_FALSE(write_property_field(number, "opacity", Property<float>(0.5f)));
  EXPECT_EQ(number, Json(3));
}

// ---- Round trips through both sinks --------------------------------------------------

template <class T>
struct Samples;
template <>
struct Samples<float> {
  static float a() { return 0.1f; }
  static float b() { return -1e30f; }
};
template <>
struct Samples<std::uint32_t> {
  static std::uint32_t a() { return 4294967295u; }
  static std::uint32_t b() { return 7u; }
};
template <>
struct Samples<bool> {
  static bool a() { return true; }
  static bool b() { return false; }
};
template <>
struct Samples<std::string> {
  static std::string a() { return "\"quoted\"\\ \xC3\xA9\t"; }
  static std::string b() { return ""; }
};
template <>
struct Samples<Vec2> {
  static Vec2 a() { return {0.1f, -3.0f}; }
  static Vec2 b() { return {1e-7f, 2.5f}; }
};
template <>
struct Samples<Vec3> {
  static Vec3 a() { return {0.1f, -3.0f, 7.25f}; }
  static Vec3 b() { return {1e-7f, 2.5f, -0.3f}; }
};

template <class T>
class PropertyJsonRoundTrip : public ::testing::Test {};
using PlainTypes = ::testing::Types<float, std::uint32_t, bool, std::string, Vec2, Vec3>;
TYPED_TEST_SUITE(PropertyJsonRoundTrip, PlainTypes);

TYPED_TEST(PropertyJsonRoundTrip, ThroughTreeAndPrettyText) {
  using T = TypeParam;
  const Property<T> properties[] = {
      Property<T>(Samples<T>::a()),
      keyed(Samples<T>::b(), {}, ""),
      keyed(Samples<T>::a(),
            {{0.0, Samples<T>::b(), {0.3f, 0.7f}, {0.1f, 0.9f}, InterpolationType::Bezier},
             {1.0 / 3.0, Samples<T>::a(), {1.0f, 1.0f}, {0.0f, 0.0f}, InterpolationType::Hold},
             {2.5, Samples<T>::b(), {1.0f, 1.0f}, {0.0f, 0.0f}, InterpolationType::Linear}},
            "wiggle(2, 3)"),
  };
  for (const Property<T>& p : properties) {
    auto tree = write_property(p);
    ASSERT_TRUE(tree);
    // Through the printed tree, as a project file is stored and loaded.
    auto from_tree = read_property<T>(property_json_parse(json_to_text(*tree, JsonStyle::Pretty)));
    ASSERT_TRUE(from_tree) << from_tree.error().message;
    EXPECT_EQ(*from_tree, p);
    EXPECT_EQ(from_tree->cached_segment(), -1);

    auto from_text = read_property<T>(property_json_parse(pretty_text(p)));
    ASSERT_TRUE(from_text) << from_text.error().message;
    EXPECT_EQ(*from_text, p);
  }
}

// The other value types: the value tree always, pretty text where effects
// store the type in presets.
template <>
struct Samples<BlendMode> {
  static constexpr bool kText = true;
  static BlendMode a() { return BlendMode::SoftLight; }
  static BlendMode b() { return BlendMode::Luminosity; }
};
template <>
struct Samples<TextVerticalAlign> {
  static constexpr bool kText = false;
  static TextVerticalAlign a() { return TextVerticalAlign::GlyphCenter; }
  static TextVerticalAlign b() { return TextVerticalAlign::FontCenter; }
};
template <>
struct Samples<Color> {
  static constexpr bool kText = false;
  static Color a() { return {0.1f, 0.2f, 0.3f, 0.4f}; }
  static Color b() { return {1.0f, 0.0f, 0.5f, 1.0f}; }
};
template <>
struct Samples<ColorValue> {
  static constexpr bool kText = true;
  static ColorValue a() { return ColorValue::make_solid({0.1f, 0.2f, 0.3f, 0.4f}); }
  static ColorValue b() {
    ColorValue v;
    v.style = ColorStyle::Radial;
    v.gradient_start = {1.0f, 0.0f, 0.0f, 1.0f};
    v.gradient_radius = 42.5f;
    v.gradient_points_explicit = true;
    return v;
  }
};
template <>
struct Samples<Path> {
  static constexpr bool kText = false;
  static Path a() { return Path::rectangle(10.0f, 0.1f); }
  static Path b() { return Path::ellipse(3.0f, 4.0f); }
};
template <>
struct Samples<PathStack> {
  static constexpr bool kText = false;
  static PathStack a() { return PathStack::from_path(Path::rectangle(1.0f, 2.0f)); }
  static PathStack b() { return PathStack{}; }
};
template <>
struct Samples<ShapeType> {
  static constexpr bool kText = false;
  static ShapeType a() { return ShapeType::Star{7, 0.25f}; }
  static ShapeType b() { return ShapeType::Custom{Path::rectangle(2.0f, 2.0f)}; }
};

template <>
struct Samples<TextStyleRuns> {
  static constexpr bool kText = false;
  static TextStyleRuns a() {
    TextStyleOverride bold;
    bold.bold = true;
    bold.font_size = 0.1f;
    return TextStyleRuns{{TextStyleRun{2, 5, bold}}};
  }
  static TextStyleRuns b() { return TextStyleRuns{}; }
};

template <class T>
class PropertyJsonValueTypes : public ::testing::Test {};
using ValueTypes =
    ::testing::Types<BlendMode, TextVerticalAlign, Color, ColorValue, Path, PathStack, ShapeType, TextStyleRuns>;
TYPED_TEST_SUITE(PropertyJsonValueTypes, ValueTypes);

TYPED_TEST(PropertyJsonValueTypes, RoundTrip) {
  using T = TypeParam;
  const Property<T> properties[] = {
      Property<T>(Samples<T>::a()),
      keyed(Samples<T>::b(),
            {{0.5, Samples<T>::a(), {0.3f, 0.7f}, {0.1f, 0.9f}, InterpolationType::Bezier},
             {2.0, Samples<T>::b(), {1.0f, 1.0f}, {0.0f, 0.0f}, InterpolationType::Hold}},
            "value"),
  };
  for (const Property<T>& p : properties) {
    auto tree = write_property(p);
    ASSERT_TRUE(tree);
    auto from_tree = read_property<T>(property_json_parse(json_to_text(*tree, JsonStyle::Pretty)));
    ASSERT_TRUE(from_tree) << from_tree.error().message;
    EXPECT_EQ(*from_tree, p);
    if constexpr (Samples<T>::kText) {
      auto from_text = read_property<T>(property_json_parse(pretty_text(p)));
      ASSERT_TRUE(from_text) << from_text.error().message;
      EXPECT_EQ(*from_text, p);
    }
  }
}

TEST(PropertyJsonReadTest, ValueTypesLenientForms) {
  // The enum reader takes the name and {"Name": null}; the Lua step reads
  // the text again as JSON, so escapes written inside it are decoded.
  for (std::string_view json : {R"("Screen")", R"({"Screen": null})", R"("Scr\\u0065en")"}) {
    auto p = read_property<BlendMode>(property_json_parse(json));
    ASSERT_TRUE(p) << json;
    EXPECT_EQ(p->base(), BlendMode::Screen);
  }
  for (std::string_view json : {"2", R"("screen")", R"({"base": "Scr\\u0065en"})"}) {
    EXPECT_FALSE(read_property<BlendMode>(property_json_parse(json))) << json;
  }

  auto red = read_property<ColorValue>(property_json_parse("[1, 0, 0]"));
  ASSERT_TRUE(red);
  EXPECT_EQ(red->base(), ColorValue::make_solid({1.0f, 0.0f, 0.0f, 1.0f}));

  auto opaque = read_property<Color>(property_json_parse(R"({"r": 1, "g": "0.5", "b": 0})"));
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->base(), (Color{1.0f, 0.5f, 0.0f, 1.0f}));

  // An object with a property member is read in the object form even when
  // it also looks like the value type's own form.
  auto stack = read_property<PathStack>(property_json_parse(R"({"items": [], "expression": "x"})"));
  ASSERT_TRUE(stack);
  EXPECT_EQ(stack->base(), PathStack{});
  EXPECT_EQ(stack->expression(), "x");

  auto circle = read_property<ShapeType>(property_json_parse(R"({"Circle": null})"));
  ASSERT_TRUE(circle);
  EXPECT_EQ(circle->base(), ShapeType(ShapeType::Circle{}));
}

// ---- Property reader -----------------------------------------------------------------

constexpr std::string_view kFail = "failed to deserialize Property from JSON: ";

struct F32Case {
  std::string_view json;
  float base;
  std::size_t keyframes = 0;
  std::optional<std::string> expression = std::nullopt;
};

TEST(PropertyJsonReadTest, F32Forms) {
  const F32Case cases[] = {
      {"0.5", 0.5f},
      {"-2", -2.0f},
      {R"({"base": 3})", 3.0f},
      {R"({"keyframes": []})", 0.0f},
      {R"({"base": null, "keyframes": [{"time": 0, "value": 1}, [1, 2]]})", 0.0f, 2},
      {R"({"expression": "time"})", 0.0f, 0, "time"},
      {R"({"base": 1, "expression": ""})", 1.0f, 0, ""},
      {R"({"base": 1, "expression": null})", 1.0f},
      {R"({"base": 1, "Base": 2, "colour": 3})", 1.0f},
      {R"({"base": null})", 0.0f},
      // Older files wrote a NaN as null: the default, not a failed project.
      {"null", 0.0f},
      // Beyond the f32 range: the largest finite f32, never an infinity.
      {"1e300", FLT_MAX},
      {"-1e39", -FLT_MAX},
      {R"({"base": 1e300})", FLT_MAX},
  };
  for (const auto& c : cases) {
    auto p = read_property<float>(property_json_parse(c.json));
    ASSERT_TRUE(p) << c.json << ": " << p.error().message;
    EXPECT_EQ(p->base(), c.base) << c.json;
    EXPECT_EQ(p->keyframes().size(), c.keyframes) << c.json;
    EXPECT_EQ(p->expression(), c.expression) << c.json;
    EXPECT_EQ(p->cached_segment(), -1);
  }
}

TEST(PropertyJsonReadTest, FailuresCarryOnlyTheDebugRendering) {
  const struct {
    std::string_view json;
    std::string_view rendering;
  } cases[] = {
      {R"({"base": 1, "expression": 5})", R"(Object {"base": Number(1), "expression": Number(5)})"},
      {R"({"base": 1, "keyframes": null})", R"(Object {"base": Number(1), "keyframes": Null})"},
      {"{}", "Object {}"},
      {R"("1.5")", R"(String("1.5"))"},
      {"true", "Bool(true)"},
      {R"([2.5, -2, "a\"b\\c\n", [], {"k": false}])",
       R"(Array [Number(2.5), Number(-2), String("a\"b\\c\n"), Array [], Object {"k": Bool(false)}])"},
  };
  for (const auto& c : cases) {
    auto p = read_property<float>(property_json_parse(c.json));
    ASSERT_FALSE(p) << c.json;
    EXPECT_EQ(p.error().message, std::string(kFail) + std::string(c.rendering));
    EXPECT_FALSE(p.error().position);
  }
  auto b = read_property<bool>(property_json_parse("1"));
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message, std::string(kFail) + "Number(1)");
  // A null stays a failure for every type that has no float to default.
  for (auto r : {read_property<bool>(Json()).has_value(), read_property<std::string>(Json()).has_value(),
                 read_property<std::uint32_t>(Json()).has_value()}) {
    EXPECT_FALSE(r);
  }
}

TEST(PropertyJsonReadTest, U32ThroughLuaConversion) {
  const struct {
    std::string_view json;
    std::uint32_t base;
  } cases[] = {
      {"7", 7},
      {"7.0", 7},
      {"-1", 4294967295u},
      {"4294967296", 0},
      {"2.7", 2},
      {"-3.5", 0},
      {"1e20", 4294967295u},
      {"18446744073709551615", 4294967295u},
  };
  for (const auto& c : cases) {
    auto p = read_property<std::uint32_t>(property_json_parse(c.json));
    ASSERT_TRUE(p) << c.json;
    EXPECT_EQ(p->base(), c.base) << c.json;
  }
}

TEST(PropertyJsonReadTest, TextFromNumbers) {
  const struct {
    std::string_view json;
    std::string base;
  } cases[] = {{"12", "12"}, {"-3", "-3"}, {"0.5", "0.5"}, {"2.0", "2"}, {R"("")", ""}};
  for (const auto& c : cases) {
    auto p = read_property<std::string>(property_json_parse(c.json));
    ASSERT_TRUE(p) << c.json;
    EXPECT_EQ(p->base(), c.base);
  }
  EXPECT_FALSE(read_property<std::string>(property_json_parse(R"({"base": 12})")));
}

TEST(PropertyJsonReadTest, Vec2Forms) {
  const struct {
    std::string_view json;
    std::optional<Vec2> base;
  } cases[] = {
      {"[1, 2]", Vec2{1, 2}},
      {R"({"x": 1, "y": 2})", Vec2{1, 2}},
      {"[1, 2, 3]", Vec2{1, 2}},
      {R"(["1", "2"])", Vec2{1, 2}},
      {R"({"base": [1, 2], "x": 5, "y": 6})", Vec2{1, 2}},
      {R"({"base": "bad", "x": 5, "y": 6})", Vec2{5, 6}},
      {"[null, 1]", Vec2{0, 1}},
      {R"({"base": [null, 1]})", Vec2{0, 1}},
      {"[1]", std::nullopt},
      {R"({"x": 1})", std::nullopt},
      {"[1e39, -1e300]", Vec2{FLT_MAX, -FLT_MAX}},
  };
  for (const auto& c : cases) {
    auto p = read_property<Vec2>(property_json_parse(c.json));
    ASSERT_EQ(p.has_value(), c.base.has_value()) << c.json;
    if (p) {
      EXPECT_EQ(p->base(), *c.base) << c.json;
    }
  }
}

TEST(PropertyJsonReadTest, StoredKeyframesAreKeptInTimeOrder) {
  auto p = read_property<float>(property_json_parse(R"({"base": 0, "keyframes": [[2, 20], [1, 10]]})"));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->keyframes().size(), 2u);
  // Evaluation bisects the list, so a stored list out of order is sorted.
  EXPECT_EQ(p->keyframes()[0].time, 1.0);
  EXPECT_EQ(p->keyframes()[1].time, 2.0);
}

Json nested_arrays(std::size_t depth) {
  Json v = Json::array({1, 2});
  for (std::size_t i = 1; i < depth; ++i) v = Json::array({std::move(v)});
  return v;
}

TEST(PropertyJsonReadTest, DeepValuesFailWithoutCrashing) {
  // Deep values fail the Lua conversion and the rendering with an error.
  auto deep = read_property<Vec2>(nested_arrays(5000));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, std::string(kFail) + "value nested deeper than 128 levels");

  // At the limit both still work: the rendering is complete.
  auto at_limit = read_property<bool>(nested_arrays(128));
  ASSERT_FALSE(at_limit);
  EXPECT_NE(at_limit.error().message.find("Array [Array ["), std::string::npos);
  EXPECT_EQ(read_property<bool>(nested_arrays(129)).error().message,
            std::string(kFail) + "value nested deeper than 128 levels");
}

// ---- Keyframe list reader -----------------------------------------------------------

using Kf = PropertyKeyframe<float>;
constexpr Vec2 kIn{1, 1};
constexpr Vec2 kOut{0, 0};
constexpr auto kLinear = InterpolationType::Linear;

struct ListCase {
  std::string_view json;
  std::vector<Kf> expected;
};

TEST(KeyframeListJsonTest, ReadsKeyedAndPositionalForms) {
  const ListCase cases[] = {
      {"[]", {}},
      {R"([{"time": 2, "value": 1}])", {{2, 1, kIn, kOut, kLinear}}},
      {"[[2, 1]]", {{2, 1, kIn, kOut, kLinear}}},
      {"[[2, 1, [0.5, 0.5]]]", {{2, 1, {0.5, 0.5}, kOut, kLinear}}},
      {"[[2, 1, [0.5, 0.5], [0.25, 1]]]", {{2, 1, {0.5, 0.5}, {0.25, 1}, kLinear}}},
      {R"([[2, 1, [0.5, 0.5], [0.25, 1], "Hold"], [3, 4, [1, 1], [0, 0], "Step"]])",
       {{2, 1, {0.5, 0.5}, {0.25, 1}, InterpolationType::Hold},
                       {3, 4, kIn, kOut, InterpolationType::Hold}}},
      {R"([{"time": 1, "value": 0, "interpolation": {"Bezier": null}, "Time": 9}])",
       {{1, 0, kIn, kOut, InterpolationType::Bezier}}},
      {"[[2, 1], [1, 2], [1, 3]]",
       {{2, 1, kIn, kOut, kLinear}, {1, 2, kIn, kOut, kLinear}, {1, 3, kIn, kOut, kLinear}}},
      {"[[0, 1e300]]", {{0, FLT_MAX, kIn, kOut, kLinear}}},
      // A NaN stored as null: a null value or ease component takes the
      // field's default; a keyframe without a time number is left out.
      {R"([[0, null, [null, 0.5], [0.5, null]], [null, 4], {"time": null, "value": 5}])",
       {{0, 0, {1, 0.5}, {0.5, 0}, kLinear}}},
  };
  for (const auto& c : cases) {
    auto list = read_keyframe_list<float>(property_json_parse(c.json));
    ASSERT_TRUE(list) << c.json << ": " << list.error().message;
    EXPECT_EQ(*list, c.expected) << c.json;
  }
}

TEST(KeyframeListJsonTest, Errors) {
  const struct {
    std::string_view json;
    std::string_view message;
  } cases[] = {
      {"null", "invalid type: unit value, expected a sequence"},
      {R"({"time": 1})", "invalid type: map, expected a sequence"},
      {"5", "invalid type: integer `5`, expected a sequence"},
      {"[5]", "invalid type: integer `5`, expected struct PropertyKeyframe"},
      {"[[]]", "invalid length 0, expected struct PropertyKeyframe with 5 elements"},
      {"[[2]]", "invalid length 1, expected struct PropertyKeyframe with 5 elements"},
      {R"([[2, 1, [1, 1], [0, 0], "Linear", 6]])", "invalid length 6, expected fewer elements in array"},
      {R"([{"Time": 1, "value": 2}])", "missing field `time`"},
      {"[{}]", "missing field `time`"},
      {R"([{"time": 1}])", "missing field `value`"},
      {R"([{"time": "1", "value": 2}])", R"(invalid type: string "1", expected f64)"},
      {R"([{"time": 1, "value": 2, "interpolation": "linear"}])",
       "unknown variant `linear`, expected one of `Linear`, `Bezier`, `Hold`, `Step`"},
      {R"([{"time": 1, "value": 2, "interpolation": {"Bezier": 1}}])",
       "invalid type: integer `1`, expected unit"},
      {R"([{"time": 1, "value": 2, "interpolation": {}}])",
       "invalid value: map, expected map with a single key"},
      {R"([{"time": 1, "value": 2, "ease_in": [1]}])", "invalid length 1, expected struct Vec2 with 2 elements"},
      {R"([{"time": 1, "value": 2, "ease_in": [1, 2, 3]}])", "invalid length 3, expected fewer elements in array"},
      {R"([{"time": 1, "value": 2, "ease_out": {"x": 1, "y": 2}}])", "invalid type: map, expected struct Vec2"},
      // Keys come in byte order: ease_in is read before value.
      {R"([{"time": 1, "value": "bad", "ease_in": "bad"}])", R"(invalid type: string "bad", expected struct Vec2)"},
      {R"([[0, 1], [1, "x"]])", R"(invalid type: string "x", expected f32)"},
  };
  for (const auto& c : cases) {
    auto list = read_keyframe_list<float>(property_json_parse(c.json));
    ASSERT_FALSE(list) << c.json;
    EXPECT_EQ(list.error().message, c.message) << c.json;
  }
}

TEST(KeyframeListJsonTest, ValueReadingFollowsTheValueType) {
  const struct {
    std::string_view json;
    std::optional<std::string_view> message;  // nothing: reads
  } cases[] = {
      {"[[0, 7]]", std::nullopt},
      {"[[0, 7.0]]", "invalid type: floating point `7.0`, expected u32"},
      {"[[0, -1]]", "invalid value: integer `-1`, expected u32"},
      {"[[0, 4294967296]]", "invalid value: integer `4294967296`, expected u32"},
      {"[[0, null]]", "invalid type: unit value, expected u32"},
  };
  for (const auto& c : cases) {
    auto list = read_keyframe_list<std::uint32_t>(property_json_parse(c.json));
    ASSERT_EQ(list.has_value(), !c.message) << c.json;
    if (!list) {
      EXPECT_EQ(list.error().message, *c.message);
    }
  }
  // What only the lenient base reading takes fails as a keyframe value.
  EXPECT_FALSE(read_keyframe_list<Vec2>(property_json_parse(R"([[0, {"x": 1, "y": 2}]])")));
  EXPECT_FALSE(read_keyframe_list<std::string>(property_json_parse("[[0, 12]]")));
}

}  // namespace
}  // namespace quorble::core
