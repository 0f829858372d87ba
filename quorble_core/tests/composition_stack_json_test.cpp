#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/label_color_json.h"
#include "core/components/layer_component_json.h"
#include "core/components/motion_blur.h"
#include "core/types/color_json.h"

namespace quorble::core {
namespace {

Json composition_stack_json_parse(std::string_view text) { return Json::parse(text); }

TEST(ComponentStackJsonTest, AFullStackRoundTripsInOrder) {
  ComponentStack stack;
  stack.emplace_back(*Content::create_default("shape"));
  TransformEffect transform;
  transform.opacity = Property<float>(0.25f);
  stack.emplace_back(transform);
  stack.emplace_back(Effect::create_default(EffectKind::Transform));
  MotionBlurComponent blur;
  blur.display_name = "Blur it";
  blur.samples = Property<std::uint32_t>(4000000000u);  // exact, no f32 rounding
  stack.emplace_back(blur);

  const auto written = write_component_stack_json(stack);
  ASSERT_TRUE(written) << written.error().text();
  ASSERT_EQ(written->size(), 4u);
  EXPECT_TRUE((*written)[0]["Content"].contains("shape"));
  EXPECT_FALSE((*written)[1]["LayerTransform"].contains("transform"));
  EXPECT_TRUE((*written)[2]["Effect"].contains("transform"));
  EXPECT_EQ((*written)[3]["MotionBlur"]["samples"], 4000000000u);

  const auto read = read_component_stack_json(*written);
  ASSERT_TRUE(read) << read.error().text();
  ASSERT_EQ(read->size(), 4u);
  EXPECT_EQ((*read)[0].content()->kind(), ContentKind::Shape);
  EXPECT_EQ(*(*read)[1].layer_transform(), transform);
  EXPECT_EQ((*read)[2].effect()->kind(), EffectKind::Transform);
  EXPECT_EQ(*(*read)[3].motion_blur(), blur);

  EXPECT_EQ(*write_component_stack_json({}), Json::array());
  EXPECT_TRUE(read_component_stack_json(Json::array())->empty());
}

TEST(ComponentStackJsonTest, MotionBlurRecordDefaultsAndEmptyNameIsLeftOut) {
  for (std::string_view text : {R"([{"MotionBlur": {}}])", R"([{"MotionBlur": []}])",
                                R"([{"MotionBlur": {"samples": 8, "extra": 1}}])"}) {
    const auto read = read_component_stack_json(composition_stack_json_parse(text));
    ASSERT_TRUE(read) << text << ": " << read.error().text();
    const MotionBlurComponent& mb = *(*read)[0].motion_blur();
    EXPECT_TRUE(mb.is_enabled.base());
    EXPECT_EQ(mb.display_name, "");
    EXPECT_EQ(mb.samples.base(), 8u);
    EXPECT_EQ(mb.shutter_angle.base(), 180.0f);
  }
  const auto disabled = read_component_stack_json(composition_stack_json_parse(R"([{"MotionBlur": [false]}])"));
  ASSERT_TRUE(disabled);
  EXPECT_FALSE((*disabled)[0].motion_blur()->is_enabled.base());

  const auto written = write_component_stack_json(*disabled);
  EXPECT_FALSE((*written)[0]["MotionBlur"].contains("display_name"));
}

TEST(ComponentStackJsonTest, MalformedEntriesFailTheWholeStack) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {R"({"Content": {}})", "invalid type: map, expected a sequence"},
      {R"(["Content"])", "invalid type: unit variant, expected newtype variant"},
      {R"([{"content": {"shape": {}}}])",
       "unknown variant `content`, expected one of `Content`, `LayerTransform`, `DirectMask`, "
       "`Effect`, `MotionBlur`"},
      {R"([{"Content": {"shape": {}}, "Effect": {"blur": {}}}])",
       "invalid value: map, expected map with a single key"},
      {R"([3])", "invalid type: integer `3`, expected string or map"},
      {R"([{"MotionBlur": {"display_name": null}}])", "invalid type: unit value, expected a string"},
      {R"([{"MotionBlur": [true, "", 8, 180.0, 1]}])",
       "invalid length 5, expected fewer elements in array"},
      {R"([{"MotionBlur": {}}, {"MotionBlur": null}])",
       "invalid type: unit value, expected struct MotionBlurComponent"},
  };
  for (const auto& c : cases) {
    const auto read = read_component_stack_json(composition_stack_json_parse(c.text));
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message, c.message) << c.text;
  }
}

// Each member of a stored record in turn becomes the object form (base,
// expression, two keyframes of its own value), kept where the record still
// reads: the text writer then meets every value type bare and animated.
Content stack_text_animated_content(ContentKind kind) {
  const Content plain = Content::create_default(kind);
  Json tree = *plain.serialize();
  Json& record = tree.begin().value();
  Content best = plain;
  for (auto it = record.begin(); it != record.end(); ++it) {
    Json& member = it.value();
    const Json kept = member;
    member = Json{{"base", kept},
                  {"expression", "value * 1"},
                  {"keyframes", Json::array({Json{{"time", 0.25}, {"value", kept}, {"interpolation", "Bezier"},
                                                  {"ease_in", {0.1, 0.2}}, {"ease_out", {0.3, 0.7}}},
                                             Json{{"time", 1.5}, {"value", kept}, {"interpolation", "Step"}}})}};
    if (auto read = Content::deserialize(tree)) {
      best = std::move(*read);
    } else {
      member = kept;
    }
  }
  return best;
}

TEST(ComponentStackJsonTest, TheTextWriterGivesTheTreeTextByteForByte) {
  ComponentStack stack;
  for (std::size_t k = 0; k < kContentKindCount; ++k) {
    stack.emplace_back(Content::create_default(static_cast<ContentKind>(k)));
    stack.emplace_back(stack_text_animated_content(static_cast<ContentKind>(k)));
  }
  stack.emplace_back(TransformEffect{});
  const auto transform = read_transform_effect_json(composition_stack_json_parse(R"({
      "display_name": "Moved \"here\" \u00e9",
      "position": {"combined": {"base": [1.5, 2.25, 0.1],
                                "keyframes": [{"time": 0.5, "value": [1, 2, 3], "interpolation": "Bezier",
                                               "ease_in": [0.2, 0.1], "ease_out": [0.8, 0.9]}]},
                   "is_split": true, "split_x": 0.1, "split_y": {"base": 2, "expression": "time"},
                   "split_z": null,
                   "spatial_tangents": [{"time": 0.5, "incoming": [1, 2, 3], "outgoing": [-4, 5e-9, 6e21]}]},
      "opacity": {"base": 0.3, "keyframes": [{"time": 0, "value": 0.1}, {"time": 1e-7, "value": 1}]}})"));
  ASSERT_TRUE(transform) << transform.error().text();
  ASSERT_TRUE(transform->position.is_split());
  stack.emplace_back(*transform);
  stack.emplace_back(Effect::create_default(EffectKind::Transform));
  MotionBlurComponent blur;
  blur.samples = Property<std::uint32_t>(4000000000u);
  stack.emplace_back(blur);

  const auto tree = write_component_stack_json(stack);
  ASSERT_TRUE(tree) << tree.error().text();
  for (const JsonStyle style : {JsonStyle::Compact, JsonStyle::Pretty}) {
    JsonWriter writer(style);
    const auto written = write_component_stack_json(writer, stack);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(writer.text(), json_to_text(*tree, style));
  }
  // The animated records did take the object form.
  EXPECT_NE(json_to_text(*tree).find("\"expression\":\"value * 1\""), std::string::npos);
}

TEST(ComponentStackJsonTest, ColourValuesWriteTheirTreeTextByteForByte) {
  ColorValue solid = ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 1.0f});
  ColorValue gradient = solid;
  gradient.style = ColorStyle::Radial;
  gradient.gradient_stops = {GradientStop{7, 0.0f, Color{1, 0, 0, 1}}, GradientStop{2, 0.35f, Color{0, 1, 0, 0.5f}},
                             GradientStop{9, 1.0f, Color{0, 0, 1, 1}}};
  gradient.gradient_stop_count = 3;
  gradient.gradient_point_start = Vec2{-1e-9f, 3.5f};
  gradient.gradient_points_explicit = true;
  gradient.gradient_angle = 1e30f;
  ColorValue legacy = solid;
  legacy.legacy_solid_storage = true;
  for (const ColorValue& v : {solid, gradient, legacy}) {
    JsonWriter writer;
    write_color_value_tree_text(writer, v);
    EXPECT_EQ(writer.text(), json_to_text(color_value_to_json(v)));
  }
}

TEST(LabelColorJsonTest, NamesNullAndUnitObjects) {
  EXPECT_EQ(*read_label_color_json(composition_stack_json_parse("null")), std::nullopt);
  EXPECT_EQ(*read_label_color_json(composition_stack_json_parse(R"("cyan")")), LayerLabelColor::Cyan);
  EXPECT_EQ(*read_label_color_json(composition_stack_json_parse(R"({"purple": null})")), LayerLabelColor::Purple);
  for (std::string_view bad : {R"("Cyan")", R"("teal")", R"({"red": 1})", R"({})", "3",
                               R"({"red": null, "blue": null})"}) {
    EXPECT_FALSE(read_label_color_json(composition_stack_json_parse(bad))) << bad;
  }
  EXPECT_EQ(read_label_color_json(composition_stack_json_parse(R"("Cyan")")).error().message,
            "unknown variant `Cyan`, expected one of `red`, `orange`, `yellow`, `green`, `cyan`, "
            "`blue`, `purple`, `gray`");
  EXPECT_EQ(label_color_to_json(LayerLabelColor::Gray), Json("gray"));
  EXPECT_EQ(label_color_to_json(std::nullopt), Json(nullptr));
}

}  // namespace
}  // namespace quorble::core
