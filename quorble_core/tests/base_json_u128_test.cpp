#include "core/base/json_u128.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/json_write.h"

namespace quorble::core {
namespace {

constexpr u128 kMax = ~u128{0};
constexpr u128 kTwoTo64 = u128{1} << 64;

// Integers under a named key keep every digit; the same literal anywhere
// else is parsed as before, and the tree writes the digits back unchanged.
TEST(BaseJsonU128, NamedKeysKeepIntegersBeyond64Bits) {
  struct Case {
    std::string literal;
    std::optional<u128> read;  // nothing: refused
  };
  const Case cases[] = {
      {"0", u128{0}},
      {"18446744073709551615", kTwoTo64 - 1},
      {"18446744073709551616", kTwoTo64},
      {"340282366920938463463374607431768211455", kMax},
      {"340282366920938463463374607431768211456", std::nullopt},  // one past 128 bits
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
  };
  static constexpr std::string_view kKeys[] = {"t"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    const std::string text = R"({"a":[)" + c.literal + R"(],"t":)" + c.literal + R"(,"u":)" + c.literal + "}";
    const auto doc = parse_json(text, JsonParseOptions{kKeys});
    ASSERT_TRUE(doc.has_value());
    const auto read = read_json_u128(doc->at("t"));
    if (c.read) {
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_TRUE(*read == *c.read);
      EXPECT_EQ(u128_text(*read), c.literal);
      EXPECT_EQ(json_to_text(json_u128_value(*read)), c.literal);
    } else {
      EXPECT_FALSE(read);
    }
    // Only the named member changed form.
    const auto plain = parse_json(text);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(doc->at("u"), plain->at("u"));
    EXPECT_EQ(doc->at("a"), plain->at("a"));
    if (c.read) EXPECT_EQ(json_to_text(*doc), R"({"a":)" + json_to_text(plain->at("a")) + R"(,"t":)" + c.literal +
                                                   R"(,"u":)" + json_to_text(plain->at("u")) + "}");
  }
  // A wide value that fails another reader is named as the integer it is.
  const auto wide = parse_json(R"({"t":18446744073709551616})", JsonParseOptions{kKeys});
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(read_json_u64(wide->at("t")).error().message,
            "invalid type: integer `18446744073709551616`, expected u64");
}

}  // namespace
}  // namespace quorble::core
