#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/text/char_layout.h"
#include "core/text/char_offsets.h"
#include "core/text/text_layout.h"
#include "core/text/text_to_path.h"
#include "font_fixture.h"

namespace quorble::core::text {
namespace {

TEST(VisibleCharacterTable, HoldsLettersNumbersPunctuationAndSymbolsOnly) {
  const auto table = visible_character_offset_table();
  // About 157,000 with current Unicode data; older ICU data has fewer.
  ASSERT_GT(table.size(), 140000u);
  EXPECT_EQ(table.front(), U'!');
  for (std::size_t i = 1; i < table.size(); ++i) {
    ASSERT_LT(table[i - 1], table[i]) << "at " << i;
  }
  auto contains = [&](char32_t c) { return std::binary_search(table.begin(), table.end(), c); };
  // Letters, digits, punctuation, symbols, ideographs.
  for (char32_t c : {U'a', U'Z', U'7', U'{', U'@', U'+', char32_t{0x20AC}, char32_t{0x4E00},
                     char32_t{0x00BD}}) {
    EXPECT_TRUE(contains(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
  // Space, no-break space, combining acute, control, format, private use,
  // unassigned, surrogate.
  for (char32_t c : {U' ', char32_t{0x00A0}, char32_t{0x0301}, char32_t{0x0009}, char32_t{0x200B},
                     char32_t{0xE000}, char32_t{0x0378}, char32_t{0xD800}}) {
    EXPECT_FALSE(contains(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(OffsetCharacter, StepsThroughVisibleCharactersCyclically) {
  const char32_t last = visible_character_offset_table().back();
  struct Case {
    char32_t c;
    std::int32_t offset;
    char32_t expected;
  };
  const Case cases[] = {
      {U'a', 1, U'b'},
      {U'z', 1, U'{'},
      {U'A', -1, U'@'},
      {U'a', 3, U'd'},
      {U' ', 1, U'!'},    // not in the table: counts as lying between its neighbours
      {U' ', -1, last},   // wraps below the first entry
      {U' ', 2, U'"'},
      {U'\n', 1, U'!'},
      {U'!', -1, last},
      {last, 1, U'!'},
      {char32_t{0x0301}, 0, char32_t{0x0301}},  // offset 0 never consults the table
      {U'a', 0, U'a'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offset_character(c.c, c.offset), c.expected)
        << std::hex << static_cast<std::uint32_t>(c.c) << std::dec << " by " << c.offset;
  }
}

TEST(OffsetCharacter, FullCycleAndExtremeOffsetsStayInTheTable) {
  const auto table = visible_character_offset_table();
  const auto len = static_cast<std::int32_t>(table.size());
  for (char32_t c : {U'!', U'a', char32_t{0x4E00}, table.back()}) {
    EXPECT_EQ(offset_character(c, len), c);
    EXPECT_EQ(offset_character(c, -len), c);
  }
  for (std::int32_t n : {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
    for (char32_t c : {U'a', U' ', char32_t{0x10FFFF}}) {
      const char32_t r = offset_character(c, n);
      EXPECT_TRUE(std::binary_search(table.begin(), table.end(), r));
    }
  }
}

TEST(WordSeparator, FixedSetOfWhiteSpaceAndPunctuation) {
  const std::u32string separators =
      U" \t\n\r\u000B\u000C\u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000"
      U"!\"'(),-.:;?[]_{}\u2014\u2026\u3001\u3002\u300C\u300D\u300E\u300F\u30FB"
      U"\uFF01\uFF0C\uFF1A\uFF1B\uFF1F";
  for (char32_t c : separators) {
    EXPECT_TRUE(is_word_separator(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
  const std::u32string joiners = U"#$%&*+/<>=@\\^`|~09aZ\u00E9\u4E00\u3042\u200B";
  for (char32_t c : joiners) {
    EXPECT_FALSE(is_word_separator(c)) << std::hex << static_cast<std::uint32_t>(c);
  }
}

// Word numbers of each line as text: a digit per character, '-' for none.
std::vector<std::string> number_words(const std::vector<std::u32string>& lines) {
  WordNumbering numbering;
  std::vector<std::string> out;
  for (const std::u32string& line : lines) {
    numbering.start_line();
    std::string s;
    for (char32_t c : line) {
      const auto w = numbering.next(c);
      s += w ? static_cast<char>('0' + *w) : '-';
    }
    out.push_back(s);
  }
  return out;
}

TEST(WordNumbering, SeparatorsSelfStandingCharactersAndLineBreaks) {
  struct Case {
    std::vector<std::u32string> lines;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{U"it's"}, {"00-1"}},
      {{U"well-known"}, {"0000-11111"}},
      {{U"Hi, you!"}, {"00--111-"}},
      {{U"\u4E00\u4E01\u4E02"}, {"012"}},
      {{U"\u3042\u308A\u304C\u3068\u3046"}, {"01234"}},        // Hiragana: one word per character
      {{U"\u4E00ab"}, {"000"}},                                 // Latin joins the ideograph's word
      {{U"a\u4E00b"}, {"011"}},
      {{U"\u30A2\u30FB\u30A2"}, {"0-1"}},                       // katakana middle dot separates
      {{U"a\u2014b\u2026c"}, {"0-1-2"}},
      {{U"#1@x a%b&c"}, {"0000-11111"}},                        // digits and symbols join
      {{U"ab", U"cd"}, {"00", "11"}},                           // a line break ends a word
      {{U"ab ", U" cd", U""}, {"00-", "-11", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_words(c.lines), c.expected) << c.expected.front();
  }
}

TEST(WordNumbering, CountsWordsOverTheWholeText) {
  WordNumbering numbering;
  for (char32_t c : std::u32string(U"one two")) (void)numbering.next(c);
  numbering.start_line();
  for (char32_t c : std::u32string(U"three")) (void)numbering.next(c);
  EXPECT_EQ(numbering.count(), 3u);
}

TEST(CharLayoutRecord, FauxBoldSpread) {
  // 0.018 x size, but never thinner than 0.35.
  EXPECT_FLOAT_EQ(faux_bold_stroke(100.0f), 1.8f);
  EXPECT_FLOAT_EQ(faux_bold_stroke(10.0f), 0.35f);
  EXPECT_FLOAT_EQ(faux_bold_stroke(0.0f), 0.35f);
}

TEST(GlyphOutlinesToPath, PlacesEveryOutlineAtItsOrigin) {
  const std::vector<PathSegment> box = {PathSegment::move_to({0, 0}), PathSegment::line_to({10, 0}),
                                        PathSegment::quad_to({10, 5}, {10, 10}),
                                        PathSegment::cubic_to({8, 12}, {2, 12}, {0, 10}), PathSegment::close()};
  CharLayout first;
  first.outline = box;
  first.position = {100, 0};
  CharLayout space;  // white space: a record without outline
  space.position = {110, 0};
  space.is_whitespace = true;
  CharLayout second_line;
  second_line.outline = box;
  second_line.position = {100, -60};
  second_line.line_index = 1;

  const std::vector<CharLayout> layout = {first, space, second_line};
  const Path path = glyph_outlines_to_path(layout);
  ASSERT_EQ(path.segments.size(), 10u);
  EXPECT_EQ(path.segments[0], PathSegment::move_to({100, 0}));
  EXPECT_EQ(path.segments[2], PathSegment::quad_to({110, 5}, {110, 10}));
  EXPECT_EQ(path.segments[3], PathSegment::cubic_to({108, 12}, {102, 12}, {100, 10}));
  EXPECT_EQ(path.segments[4], PathSegment::close());
  // The second line's contours lie one line step lower.
  EXPECT_EQ(path.segments[5], PathSegment::move_to({100, -60}));
  EXPECT_EQ(path.segments[7], PathSegment::quad_to({110, -55}, {110, -50}));

  EXPECT_TRUE(glyph_outlines_to_path(std::vector<CharLayout>{space, space}).segments.empty());
}

TEST(TextToPath, JoinsTheLaidOutGlyphsOfEveryLine) {
  if (!test::dejavu_installed()) GTEST_SKIP() << "DejaVu fonts are not installed";
  TextProps props;
  props.text = "H\nH";
  props.font_path = test::dejavu("DejaVuSans.ttf");
  props.font_size = 40.0f;
  FontCache fonts;
  const auto layout = layout_text_with_character_offsets(props, fonts, {}, 0.0f);
  ASSERT_TRUE(layout.has_value());
  ASSERT_EQ(layout->size(), 2u);
  const Vec2 step = (*layout)[1].position - (*layout)[0].position;
  ASSERT_LT(step.y, 0.0f);

  const std::optional<Path> path = text_to_path(props, fonts, 0.0f);
  ASSERT_TRUE(path.has_value());
  const std::size_t half = (*layout)[0].outline.size();
  ASSERT_GT(half, 0u);
  ASSERT_EQ(path->segments.size(), 2 * half);
  // The second line's contours are the first line's, one line step lower.
  for (std::size_t i = 0; i < half; ++i) {
    PathSegment lowered = path->segments[i];
    for (std::size_t k = 0; k < PathSegment::point_count(lowered.kind); ++k) {
      lowered.points[k] = lowered.points[k] + step;
    }
    EXPECT_EQ(path->segments[half + i], lowered) << i;
  }
}

TEST(TextToPath, AbsentOnlyWithoutAFont) {
  if (!test::dejavu_installed()) GTEST_SKIP() << "DejaVu fonts are not installed";
  FontCache fonts;
  TextProps missing;
  missing.text = "Hi";
  missing.font_path = "/nonexistent/quorble/missing.ttf";
  EXPECT_FALSE(text_to_path(missing, fonts, 0.0f).has_value());

  TextProps spaces;
  spaces.text = "   ";
  spaces.font_path = test::dejavu("DejaVuSans.ttf");
  const auto path = text_to_path(spaces, fonts, 0.0f);
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(path->segments.empty());
}

}  // namespace
}  // namespace quorble::core::text
