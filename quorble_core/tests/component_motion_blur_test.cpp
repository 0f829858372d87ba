#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/components/motion_blur.h"

namespace quorble::core {
namespace {

TEST(MotionBlurComponent, NewComponentAndMissingKeysDifferInSamples) {
  const MotionBlurComponent fresh;
  EXPECT_TRUE(fresh.is_enabled.base());
  EXPECT_EQ(fresh.samples.base(), 16u);
  EXPECT_EQ(fresh.shutter_angle.base(), 180.0f);

  const auto read = read_motion_blur_json(Json::object());
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_TRUE(read->is_enabled.base());
  EXPECT_EQ(read->display_name, "");
  EXPECT_EQ(read->samples.base(), 8u);
  EXPECT_EQ(read->shutter_angle.base(), 180.0f);
}

TEST(MotionBlurComponent, JsonRoundTripKeepsKeyframesAndLabel) {
  MotionBlurComponent mb;
  mb.display_name = "Blur \"fast\"";
  mb.samples.add_keyframe(4u, 0.0);
  mb.samples.add_keyframe(4294967295u, 2.0);
  mb.shutter_angle.set_expression("time * 90");
  mb.is_enabled.set_base(false);
  const auto written = write_motion_blur_json(mb);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ((*written)["is_enabled"], Json(false));
  EXPECT_EQ((*written)["display_name"], Json("Blur \"fast\""));
  const auto read = read_motion_blur_json(*written);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, mb);
  EXPECT_EQ(read->samples.keyframes()[1].value, 4294967295u);
}

TEST(MotionBlurComponent, WrongJsonTypesAreErrorsNamingTheStruct) {
  struct Case {
    Json value;
    std::string message;
  };
  for (const Case& c :
       {Case{Json(5), "invalid type: integer `5`, expected struct MotionBlurComponent"},
        Case{Json("x"), "invalid type: string \"x\", expected struct MotionBlurComponent"}}) {
    const auto read = read_motion_blur_json(c.value);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, c.message);
  }
  const auto bad_field = read_motion_blur_json(Json{{"samples", "many"}});
  ASSERT_FALSE(bad_field.has_value());
  EXPECT_FALSE(bad_field.error().message.empty());
}

TEST(MotionBlurComponent, PropertyOperationsFollowTheFieldTypes) {
  const auto& ops = component_ops<MotionBlurComponent>();
  MotionBlurComponent mb;
  ops.set_base_f32(mb, "samples", 7.9f);
  EXPECT_EQ(mb.samples.base(), 7u);
  ops.set_base_f32(mb, "samples_y", 3.0f);
  EXPECT_EQ(mb.samples.base(), 7u);
  ops.set_base_f32(mb, "shutter_angle.x", 90.0f);
  EXPECT_EQ(mb.shutter_angle.base(), 90.0f);
  ops.set_base_f32(mb, "MotionBlurComponent.is_enabled", 0.49f);
  EXPECT_FALSE(mb.is_enabled.base());
  ops.set_base_string(mb, "samples", "12");
  ops.set_base_string(mb, "display_name", "label");
  EXPECT_EQ(mb.samples.base(), 7u);
  EXPECT_EQ(mb.display_name, "");
  mb.samples.set_expression("4");
  EXPECT_TRUE(ops.set_property_expression(mb, "samples", std::nullopt));
  EXPECT_FALSE(mb.samples.expression().has_value());
  EXPECT_FALSE(ops.set_property_expression(mb, "blur", "1"));
  EXPECT_EQ(ops.get_property(mb, "blur"), std::nullopt);
}

}  // namespace
}  // namespace quorble::core
