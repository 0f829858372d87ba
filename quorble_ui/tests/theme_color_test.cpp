#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ui/theme/color_config.h"

namespace quorble::ui::theme {
namespace {

struct ColorCase {
  std::string_view value;
  Color32 expected;
};

TEST(ThemeColor, ReadsBothFormsWithOptionalHashCaseAndSpaces) {
  const ColorCase cases[] = {
      {"7CACFF", {124, 172, 255, 255}},
      {"#7cacff", {124, 172, 255, 255}},
      {"  #7CACFF \t", {124, 172, 255, 255}},
      {"\u3000#7CACFF\u00A0", {124, 172, 255, 255}},  // Unicode white space, not only ASCII
      {"#7CACFF30", {23, 32, 48, 48}},
      {"#FFFFFF22", {34, 34, 34, 34}},
      {"#EBEBEB78", {111, 111, 111, 120}},
      {"#123456ff", {0x12, 0x34, 0x56, 255}},
      {"#FFFFFF00", {0, 0, 0, 0}},
      {"ab12cd00", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto got = color("core.accent", c.value);
    ASSERT_TRUE(got.has_value()) << c.value << ": " << got.error();
    EXPECT_EQ(*got, c.expected) << c.value;
  }
}

TEST(ThemeColor, EightDigitsEndingInFFEqualTheSixDigitColour) {
  for (std::string_view rgb : {"000000", "7CACFF", "d0b245", "FFFFFF", "010203"}) {
    const std::string eight = std::string(rgb) + "FF";
    EXPECT_EQ(color("x", eight).value(), color("x", rgb).value()) << rgb;
  }
}

TEST(ThemeColor, RefusesOtherLengthsAndBadDigitsQuotingTheValueAsGiven) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"##191919", "core.text_muted must be #RRGGBB or #RRGGBBAA, got \"##191919\""},
      {"#1234", "core.text_muted must be #RRGGBB or #RRGGBBAA, got \"#1234\""},
      {"", "core.text_muted must be #RRGGBB or #RRGGBBAA, got \"\""},
      {"#", "core.text_muted must be #RRGGBB or #RRGGBBAA, got \"#\""},
      {" #1234567 ", "core.text_muted must be #RRGGBB or #RRGGBBAA, got \" #1234567 \""},
      {"a\"b\\\n", "core.text_muted must be #RRGGBB or #RRGGBBAA, got \"a\\\"b\\\\\\n\""},
      {" #GG0000 ", "core.text_muted has invalid hex color \" #GG0000 \""},
      {"#1234567G", "core.text_muted has invalid hex color \"#1234567G\""},
      {"#12 456", "core.text_muted has invalid hex color \"#12 456\""},
      // Six bytes, but not six ASCII digits.
      {"#\u00C4\u00C4\u00C4", "core.text_muted has invalid hex color \"#\u00C4\u00C4\u00C4\""},
  };
  for (const auto& [value, message] : cases) {
    const auto got = color("core.text_muted", value);
    ASSERT_FALSE(got.has_value()) << value;
    EXPECT_EQ(got.error(), message);
  }
}

}  // namespace
}  // namespace quorble::ui::theme
