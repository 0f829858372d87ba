#include "ui/renderer/fonts.h"

#include <gtest/gtest.h>

namespace quorble::ui::renderer {
namespace {

using Names = std::vector<std::string>;

TEST(FontFamilies, PrependLeavesExactlyOneCopyAtTheFront) {
  struct Case {
    Names before;
    Names after;
  };
  const Case cases[] = {
      {{"Default", "Japanese", "Emoji", "Japanese"}, {"Japanese", "Default", "Emoji"}},
      {{}, {"Japanese"}},
      {{"Japanese"}, {"Japanese"}},
  };
  for (const Case& c : cases) {
    FontDefinitions d;
    d.family(kProportional) = c.before;
    prepend_family_font(d, kProportional, "Japanese");
    EXPECT_EQ(*d.find_family(kProportional), c.after);
  }
  FontDefinitions empty;
  prepend_family_font(empty, "named", "Emoji");
  ASSERT_TRUE(empty.find_family("named"));
  EXPECT_EQ(*empty.find_family("named"), Names{"Emoji"});
}

TEST(FontFamilies, FontsNotFoundAreAbsentFromTheFallbackOrders) {
  struct Case {
    FontFiles files;
    Names proportional;
    Names monospace;
  };
  const Case cases[] = {
      {{"ui.ttf", "ja.ttc", "emoji.ttf"},
       {"Japanese", "UiPrimary", "Default", "Emoji"},
       {"Default", "Japanese", "Emoji"}},
      {{std::nullopt, "ja.ttc", std::nullopt}, {"Japanese", "Default"}, {"Default", "Japanese"}},
      {{"ui.ttf", std::nullopt, std::nullopt}, {"UiPrimary", "Default"}, {"Default"}},
  };
  for (const Case& c : cases) {
    const FontDefinitions d = font_definitions(c.files);
    EXPECT_EQ(*d.find_family(kProportional), c.proportional);
    EXPECT_EQ(*d.find_family(kMonospace), c.monospace);
  }
}

TEST(FontFamilies, CodePointsOfTheTextsAreCollectedOnce) {
  EXPECT_EQ(text_code_points({"ab\xE3\x83\xAC", "ba\xF0\x9F\x8E\xAC"}),
            (std::vector<uint32_t>{'a', 'b', 0x30EC, 0x1F3AC}));
}

}  // namespace
}  // namespace quorble::ui::renderer
