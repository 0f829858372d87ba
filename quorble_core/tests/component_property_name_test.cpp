#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "core/component_macros/property_name.h"

namespace quorble::core {
namespace {

struct MatchCase {
  std::string_view name;
  std::string_view field;
  std::string_view type;
  bool accepted;
};

class PropertyMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PropertyMatchTest, DecidesWhetherTheNameNamesTheField) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(check_property_match(c.name, c.field, c.type), c.accepted)
      << c.name << " / " << c.field << " / " << c.type;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PropertyMatchTest,
    ::testing::Values(
        MatchCase{"exposure", "exposure", "ExposureEffect", true},
        MatchCase{"ExposureEffect.exposure", "exposure", "ExposureEffect", true},
        MatchCase{"Exposure.exposure", "exposure", "ExposureEffect", true},
        MatchCase{"exposure.x", "exposure", "ExposureEffect", true},
        MatchCase{"exposure_a", "exposure", "ExposureEffect", true},
        MatchCase{"Exposure.exposure_r", "exposure", "ExposureEffect", true},
        MatchCase{"Exposure.exposure.x", "exposure", "ExposureEffect", true},
        MatchCase{"exposure.X", "exposure", "ExposureEffect", false},
        MatchCase{"exposure.xy", "exposure", "ExposureEffect", false},
        MatchCase{"exposure.w", "exposure", "ExposureEffect", false},
        MatchCase{"exposures", "exposure", "ExposureEffect", false},
        MatchCase{"Other.exposure", "exposure", "ExposureEffect", false},
        MatchCase{"exposureEffect.exposure", "exposure", "ExposureEffect", false},
        MatchCase{"ExposureEffect.", "exposure", "ExposureEffect", false},
        MatchCase{"Exposure.is_enabled", "exposure", "ExposureEffect", false},
        MatchCase{"TransformEffect.opacity", "opacity", "TransformEffect", true},
        MatchCase{"LayerTransform.opacity", "opacity", "TransformEffect", true},
        MatchCase{"Transform.opacity", "opacity", "TransformEffect", true},
        MatchCase{"LayerTransform.opacity.a", "opacity", "TransformEffect", true},
        MatchCase{"Layertransform.opacity", "opacity", "TransformEffect", false},
        MatchCase{"TransformEffect_opacity", "opacity", "TransformEffect", false},
        MatchCase{"MotionBlurComponent.samples", "samples", "MotionBlurComponent", true},
        MatchCase{"MotionBlur.samples", "samples", "MotionBlurComponent", false}));

struct ChannelCase {
  std::string_view name;
  std::string_view field;
  std::string_view type;
  std::optional<char> channel;
};

class PropertyChannelTest : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(PropertyChannelTest, PicksTheChannelOfTheSuffix) {
  const ChannelCase& c = GetParam();
  EXPECT_EQ(property_channel(c.name, c.field, c.type), c.channel) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PropertyChannelTest,
    ::testing::Values(ChannelCase{"rotation", "rotation", "TransformEffect", 'z'},
                      ChannelCase{"Transform.rotation", "rotation", "TransformEffect", 'z'},
                      ChannelCase{"rotation_z", "rotation", "TransformEffect", 'z'},
                      ChannelCase{"rotation.x", "rotation", "TransformEffect", 'x'},
                      ChannelCase{"rotation.w", "rotation", "TransformEffect", std::nullopt},
                      ChannelCase{"scale", "scale", "TransformEffect", std::nullopt},
                      ChannelCase{"scale_y", "scale", "TransformEffect", 'y'},
                      ChannelCase{"scale.yy", "scale", "TransformEffect", std::nullopt},
                      ChannelCase{"Exposure.exposure.g", "exposure", "ExposureEffect", 'g'}));

TEST(CompoundSuffix, IsWhatFollowsTheFieldName) {
  EXPECT_EQ(extract_compound_suffix("opacity_extra", "opacity", "TransformEffect"), "_extra");
  EXPECT_EQ(extract_compound_suffix("blur", "opacity", "TransformEffect"), "");
  EXPECT_EQ(extract_compound_suffix("LayerTransform.position.x", "position", "TransformEffect"),
            ".x");
}

TEST(ShortTypeName, DropsEveryTrailingEffect) {
  EXPECT_EQ(short_type_name("ExposureEffect"), "Exposure");
  EXPECT_EQ(short_type_name("GlowEffectEffect"), "Glow");
  EXPECT_EQ(short_type_name("Effect"), "");
  EXPECT_EQ(short_type_name("PathContent"), "PathContent");
}

struct DetectCase {
  std::string_view name;
  bool color_mode;
  std::optional<char> channel;
};

class DetectChannelTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectChannelTest, ReadsTheLastTwoCharactersCaseInsensitively) {
  const DetectCase& c = GetParam();
  EXPECT_EQ(detect_f32_channel_suffix(c.name, c.color_mode), c.channel)
      << c.name << (c.color_mode ? " (colour)" : " (vector)");
}

INSTANTIATE_TEST_SUITE_P(
    Names, DetectChannelTest,
    ::testing::Values(DetectCase{"fill_color", true, 'r'}, DetectCase{"fill_color.x", true, 'r'},
                      DetectCase{"a", true, 'r'}, DetectCase{"", true, 'r'},
                      DetectCase{"fill_color.G", true, 'g'},
                      DetectCase{"fill_color_a", true, 'a'},
                      DetectCase{"position.X", false, 'x'}, DetectCase{"p_z", false, 'z'},
                      DetectCase{"position", false, std::nullopt},
                      DetectCase{"x", false, std::nullopt},
                      DetectCase{"position.r", false, std::nullopt}));

}  // namespace
}  // namespace quorble::core
