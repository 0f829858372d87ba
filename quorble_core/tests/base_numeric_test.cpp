#include "core/base/numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace quorble::core {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(BaseNumeric, SaturatingCastClampsTruncatesAndZeroesNaN) {
  EXPECT_EQ(saturating_cast<std::int32_t>(kNaN), 0);
  EXPECT_EQ(saturating_cast<std::int32_t>(1e20f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(-1e20f), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_cast<std::int32_t>(2147483520.0f), 2147483520);  // largest f32 below 2^31
  EXPECT_EQ(saturating_cast<std::int32_t>(-2.9f), -2);
  EXPECT_EQ(saturating_cast<std::uint32_t>(-3.0f), 0u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(4.9f), 4u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(1e10f), 4294967295u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967295.0), 4294967295u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967294.9), 4294967294u);
  EXPECT_EQ(saturating_cast<std::uint8_t>(255.5f), 255);
  EXPECT_EQ(saturating_cast<std::int8_t>(-128.7), -128);
  EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturating_cast<std::int64_t>(-kInf), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(saturating_cast<std::uint64_t>(1.8446744073709552e19), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint64_t>(9007199254740993.0), 9007199254740992ull);
  EXPECT_EQ(saturating_cast<std::uint16_t>(double{kNaN}), 0);
}

TEST(BaseNumeric, RoundsHalfAwayFromZero) {
  EXPECT_EQ(round_half_away(2.5f), 3.0f);
  EXPECT_EQ(round_half_away(-2.5f), -3.0f);
  EXPECT_EQ(round_half_away(0.49999997f), 0.0f);
  EXPECT_EQ(round_half_away(1.5), 2.0);
}

TEST(BaseNumeric, TotalOrderSortsWithNaNPresent) {
  std::vector<float> v = {1.0f, kNaN, -0.0f, -kInf, 0.0f, kInf, -1.0f, -kNaN};
  std::sort(v.begin(), v.end(), TotalOrderLess{});
  EXPECT_TRUE(std::isnan(v[0]) && std::signbit(v[0]));
  EXPECT_EQ(v[1], -kInf);
  EXPECT_EQ(v[2], -1.0f);
  EXPECT_TRUE(v[3] == 0.0f && std::signbit(v[3]));
  EXPECT_TRUE(v[4] == 0.0f && !std::signbit(v[4]));
  EXPECT_EQ(v[5], 1.0f);
  EXPECT_EQ(v[6], kInf);
  EXPECT_TRUE(std::isnan(v[7]) && !std::signbit(v[7]));
  EXPECT_LT(total_order_key(-1.0), total_order_key(2.0));
}

TEST(BaseNumeric, NarrowsToF32WithoutBecomingInfinite) {
  EXPECT_EQ(narrow_f32_saturating(1e300), std::numeric_limits<float>::max());
  EXPECT_EQ(narrow_f32_saturating(-1e39), -std::numeric_limits<float>::max());
  EXPECT_EQ(narrow_f32_saturating(0.1), 0.1f);
  EXPECT_EQ(narrow_f32_saturating(3.4028235e38), std::numeric_limits<float>::max());
}

TEST(BaseNumeric, ShortestAndPlainTexts) {
  struct Case {
    double value;
    bool as_f32;
    const char* shortest;
    const char* plain;
  };
  const Case cases[] = {
      {0.1, true, "0.1", "0.1"},
      {0.1, false, "0.1", "0.1"},
      {1.0 / 3.0, true, "0.33333334", "0.33333334"},
      {2.0, false, "2", "2"},
      {2.5, false, "2.5", "2.5"},
      {1e21, false, "1e+21", "1000000000000000000000"},
      {1e-7, false, "1e-07", "0.0000001"},
      {-0.0, false, "-0", "-0"},
      {123456789.0, false, "123456789", "123456789"},
      {-1.5e-3, false, "-0.0015", "-0.0015"},
      {std::numeric_limits<double>::quiet_NaN(), false, "nan", "NaN"},
      {std::numeric_limits<double>::infinity(), false, "inf", "inf"},
      {-std::numeric_limits<double>::infinity(), false, "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    if (c.as_f32) {
      EXPECT_EQ(shortest_text(static_cast<float>(c.value)), c.shortest) << c.value;
      EXPECT_EQ(plain_text(static_cast<float>(c.value)), c.plain) << c.value;
    } else {
      EXPECT_EQ(shortest_text(c.value), c.shortest) << c.value;
      EXPECT_EQ(plain_text(c.value), c.plain) << c.value;
    }
  }
}

TEST(BaseNumeric, ParsesUnsignedText) {
  EXPECT_EQ(parse_u32("+12"), 12u);
  EXPECT_EQ(parse_u32("0"), 0u);
  EXPECT_EQ(parse_u32("007"), 7u);
  EXPECT_EQ(parse_u32("4294967295"), 4294967295u);
  for (const char* bad : {"", "+", "-12", "-0", " 12", "12 ", "12a", "0x10", "4294967296", "++1", "1.0"}) {
    EXPECT_EQ(parse_u32(bad), std::nullopt) << '"' << bad << '"';
  }
  EXPECT_EQ(parse_u64("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(parse_u64("18446744073709551616"), std::nullopt);
}

}  // namespace
}  // namespace quorble::core
