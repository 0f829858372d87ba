#include "core/base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorble::core {
namespace {

TEST(BaseText, ValidatesUtf8Strictly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC3\xA9", true},              // é
      {"\xE2\x82\xAC", true},          // €
      {"\xF0\x9F\x98\x80", true},      // U+1F600
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {std::string("a\0b", 3), true},  // NUL is a valid code point
      {"\x80", false},                 // lone continuation
      {"\xC3", false},                 // truncated
      {"\xC0\xAF", false},             // overlong '/'
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate U+D800
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xFF", false},
      {"ok\xE2\x82", false},           // truncated at the end
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(BaseText, IteratesAndCountsCodePoints) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  std::vector<char32_t> cps;
  for (char32_t c : Utf8View(text)) cps.push_back(c);
  EXPECT_EQ(cps, (std::vector<char32_t>{U'a', 0xE9, 0x20AC, 0x1F600, U'z'}));
  EXPECT_EQ(code_point_count(text), 5u);
  EXPECT_EQ(byte_offset_of_code_point(text, 0), 0u);
  EXPECT_EQ(byte_offset_of_code_point(text, 2), 3u);
  EXPECT_EQ(byte_offset_of_code_point(text, 4), 10u);
  EXPECT_EQ(byte_offset_of_code_point(text, 5), text.size());
  EXPECT_EQ(byte_offset_of_code_point(text, 99), text.size());
  EXPECT_EQ(code_point_index_of_byte(text, 3), 2u);
  EXPECT_EQ(code_point_index_of_byte(text, 4), 3u);  // inside €, which began before it
  EXPECT_EQ(code_point_index_of_byte(text, text.size()), 5u);
  std::string round_trip;
  for (char32_t c : cps) append_utf8(round_trip, c);
  EXPECT_EQ(round_trip, text);
}

TEST(BaseText, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"  a b \t\n", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},            // NO-BREAK SPACE, IDEOGRAPHIC SPACE
      {"\xE2\x80\x83\xE2\x80\xA8y\xC2\x85", "y"},  // EM SPACE, LINE SEPARATOR, NEL
      {"\xE2\x80\x8Bz\xE2\x80\x8B", "\xE2\x80\x8Bz\xE2\x80\x8B"},  // ZERO WIDTH SPACE is not White_Space
      {"\xEF\xBB\xBFw", "\xEF\xBB\xBFw"},        // BOM is not White_Space
      {" \x1C ", "\x1C"},                         // isspace-only separators are kept
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(BaseText, LowerCasesAsciiOnly) {
  EXPECT_EQ(ascii_lower("Hello \xC3\x89T\xC3\x89 ABC"), "hello \xC3\x89t\xC3\x89 abc");
  EXPECT_TRUE(ascii_equal_ignore_case("SoftLight", "softlight"));
  EXPECT_FALSE(ascii_equal_ignore_case("\xC3\x89", "\xC3\xA9"));
}

TEST(BaseText, LossyUtf8ReplacesEachMaximalInvalidPart) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain/\xC3\xA9", "plain/\xC3\xA9"},
      {"a\xFF" "b", "a" + r + "b"},
      // A truncated three-byte sequence is one replacement, not two.
      {"a\xE2\x82", "a" + r},
      {"\xE2\x82x", r + "x"},
      // An encoded surrogate: the lead byte cannot continue with A0.
      {"\xED\xA0\x80", r + r + r},
      {"\xC0\xAF", r + r},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out);
}

}  // namespace
}  // namespace quorble::core
