#include "core/types/keyframe.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/types/color_json.h"

namespace quorble::core {
namespace {

JsonResult<std::vector<Keyframe>> keyframe_json_read_text(std::string_view text) {
  return read_json_text(text, [](const Json& v) { return read_keyframes_json(v); });
}

std::string write_text(const Keyframe& k, JsonStyle style = JsonStyle::Compact) {
  JsonWriter writer(style);
  write_keyframe_json(writer, k);
  return std::move(writer).take();
}

Keyframe plain(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

TEST(KeyframeJsonTest, ReadsObjectAndArrayFormsWithDefaults) {
  Keyframe eased = plain(0.5, -3.25f);
  eased.ease_in = {0.25f, 0.5f};
  eased.ease_out = {0.75f, 1.0f};
  eased.interpolation = InterpolationType::Hold;

  const struct {
    std::string_view text;
    std::vector<Keyframe> keyframes;
  } cases[] = {
      {R"([{"time": 1, "value": 2}])", {plain(1.0, 2.0f)}},
      {"[[1, 2]]", {plain(1.0, 2.0f)}},
      {R"([{"time": 1, "value": 2, "extra": true, "color_value": null}])", {plain(1.0, 2.0f)}},
      {R"([{"value": -3.25, "time": 0.5, "ease_in": [0.25, 0.5], "ease_out": [0.75, 1],
            "interpolation": "Hold"}])",
       {eased}},
      {R"([[0.5, -3.25, null, [0.25, 0.5], [0.75, 1], "Step"]])", {eased}},
      {"[]", {}},
      {R"([[1, 2], {"time": 3, "value": 4}])", {plain(1.0, 2.0f), plain(3.0, 4.0f)}},
  };
  for (const auto& c : cases) {
    const auto read = keyframe_json_read_text(c.text);
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error().text();
    EXPECT_EQ(*read, c.keyframes) << c.text;
  }
}

TEST(KeyframeJsonTest, ReportsTheFirstError) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {R"({"time": 1, "value": 2})", "invalid type: map, expected a sequence at line 1 column 23"},
      {"[1]", "invalid type: integer `1`, expected struct Keyframe at line 1 column 2"},
      {"[[1]]", "invalid length 1, expected struct Keyframe with 6 elements at line 1 column 4"},
      {R"([[1, 2, null, [1, 1], [0, 0], "Linear", 7]])",
       "invalid length 7, expected fewer elements in array at line 1 column 42"},
      {R"([{"time": 1}])", "missing field `value` at line 1 column 12"},
      {R"([{"time": 1, "value": null}])",
       "invalid type: unit value, expected f32 at line 1 column 26"},
      {R"([{"time": "1", "value": 2}])",
       "invalid type: string \"1\", expected f64 at line 1 column 13"},
      {R"([{"time": 1, "value": 2, "ease_in": [1]}])",
       "invalid length 1, expected struct Vec2 with 2 elements at line 1 column 39"},
      {R"([{"time": 1, "value": 2, "ease_out": [1, null]}])",
       "invalid type: unit value, expected f32 at line 1 column 45"},
      {R"([{"time": 1, "value": 2, "interpolation": "Smooth"}])",
       "unknown variant `Smooth`, expected one of `Linear`, `Bezier`, `Hold`, `Step` at line 1 "
       "column 50"},
      {R"([[1, 2], [3]])", "invalid length 1, expected struct Keyframe with 6 elements at line 1 "
                           "column 12"},
  };
  for (const auto& c : cases) {
    const auto read = keyframe_json_read_text(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error().text(), c.message) << c.text;
  }
}

TEST(KeyframeJsonTest, WritesDeclarationOrderAndRoundTrips) {
  Keyframe hold = plain(1.5, 0.1f);
  hold.interpolation = InterpolationType::Hold;
  EXPECT_EQ(write_text(hold),
            R"({"time":1.5,"value":0.1,"ease_in":[1.0,1.0],"ease_out":[0.0,0.0],"interpolation":"Step"})");

  Keyframe colour = plain(0.0, 0.25f);
  colour.color_value = ColorValue::make_solid({0.25f, 0.5f, 0.75f, 1.0f});
  colour.interpolation = InterpolationType::Bezier;
  const std::string text = write_text(colour, JsonStyle::Pretty);
  EXPECT_LT(text.find("\"value\""), text.find("\"color_value\""));
  EXPECT_LT(text.find("\"color_value\""), text.find("\"ease_in\""));

  for (const Keyframe& k : {hold, colour}) {
    const auto back = keyframe_json_read_text("[" + write_text(k) + "]");
    ASSERT_TRUE(back.has_value()) << back.error().text();
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->front(), k);
  }
}

TEST(KeyframeJsonTest, NonFiniteValueIsWrittenAsNullAndDoesNotReadBack) {
  const Keyframe nan_value = plain(1.0, std::numeric_limits<float>::quiet_NaN());
  const std::string text = write_text(nan_value);
  EXPECT_NE(text.find(R"("value":null)"), std::string::npos) << text;
  EXPECT_FALSE(keyframe_json_read_text("[" + text + "]").has_value());
}

}  // namespace
}  // namespace quorble::core
