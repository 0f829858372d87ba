#include "core/base/hash.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace quorble::core {
namespace {

// SipHash as written in the paper (Aumasson & Bernstein), over a whole
// message at once, with the number of compression and finalisation rounds
// as parameters. Independent of the streaming implementation.
std::uint64_t reference_siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1,
                                const std::vector<std::uint8_t>& m) {
  auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
  std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL, v1 = k1 ^ 0x646f72616e646f6dULL,
                v2 = k0 ^ 0x6c7967656e657261ULL, v3 = k1 ^ 0x7465646279746573ULL;
  auto round = [&] {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  };
  const std::size_t blocks = m.size() / 8;
  for (std::size_t b = 0; b <= blocks; ++b) {
    std::uint64_t word = 0;
    if (b < blocks) {
      for (int i = 0; i < 8; ++i) word |= std::uint64_t{m[b * 8 + i]} << (8 * i);
    } else {
      for (std::size_t i = 0; i < m.size() % 8; ++i) word |= std::uint64_t{m[b * 8 + i]} << (8 * i);
      word |= std::uint64_t{m.size() & 0xFF} << 56;
    }
    v3 ^= word;
    for (int r = 0; r < c_rounds; ++r) round();
    v0 ^= word;
  }
  v2 ^= 0xFF;
  for (int r = 0; r < d_rounds; ++r) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

std::vector<std::uint8_t> bytes_0_to(std::size_t n) {
  std::vector<std::uint8_t> m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i);
  return m;
}

TEST(BaseHash, ReferenceMatchesPublishedSipHash24Vectors) {
  // The reference itself must be right: the paper's SipHash-2-4 vectors with
  // key 00 01 .. 0f (first two entries of the published table, and the
  // paper's 15-byte example).
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  EXPECT_EQ(reference_siphash(2, 4, k0, k1, bytes_0_to(0)), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(reference_siphash(2, 4, k0, k1, bytes_0_to(1)), 0x74f839c593dc67fdULL);
  EXPECT_EQ(reference_siphash(2, 4, k0, k1, bytes_0_to(15)), 0xa129ca6149be45e5ULL);
}

TEST(BaseHash, MatchesReferenceForEveryLengthAndChunking) {
  const std::vector<std::uint8_t> data = bytes_0_to(64);
  for (std::size_t len = 0; len <= data.size(); ++len) {
    const std::vector<std::uint8_t> m(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(len));
    const std::uint64_t expected = reference_siphash(1, 3, 0, 0, m);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{8}, std::size_t{64}}) {
      SipHasher13 h;
      for (std::size_t i = 0; i < len; i += chunk) h.write_bytes(m.data() + i, std::min(chunk, len - i));
      ASSERT_EQ(h.finish(), expected) << "length " << len << " chunk " << chunk;
    }
  }
  // Non-zero keys go through the same path.
  SipHasher13 keyed(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
  keyed.write_bytes(data.data(), 15);
  EXPECT_EQ(keyed.finish(), reference_siphash(1, 3, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, bytes_0_to(15)));
}

std::uint64_t hash_of_bytes(std::vector<std::uint8_t> m) { return reference_siphash(1, 3, 0, 0, m); }

TEST(BaseHash, TypedWritersFeedExactBytes) {
  struct Case {
    const char* name;
    void (*feed)(SipHasher13&);
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"u8", [](SipHasher13& h) { h.write_u8(0xAB); }, {0xAB}},
      {"u16", [](SipHasher13& h) { h.write_u16(0x0102); }, {0x02, 0x01}},
      {"u32 1", [](SipHasher13& h) { h.write_u32(1); }, {0x01, 0x00, 0x00, 0x00}},
      {"u64", [](SipHasher13& h) { h.write_u64(0x0102030405060708ULL); }, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"i32 -1", [](SipHasher13& h) { h.write_i32(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"i64 -2", [](SipHasher13& h) { h.write_i64(-2); }, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"f32 1.0", [](SipHasher13& h) { h.write_f32(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
      {"f32 -0.0", [](SipHasher13& h) { h.write_f32(-0.0f); }, {0x00, 0x00, 0x00, 0x80}},
      {"f64 1.0", [](SipHasher13& h) { h.write_f64(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"bool", [](SipHasher13& h) { h.write_bool(true); h.write_bool(false); }, {0x01, 0x00}},
      {"len", [](SipHasher13& h) { h.write_len(3); }, {3, 0, 0, 0, 0, 0, 0, 0}},
      {"text", [](SipHasher13& h) { h.write_str("ab"); }, {'a', 'b', 0xFF}},
      {"empty text", [](SipHasher13& h) { h.write_str(""); }, {0xFF}},
      {"utf8 text", [](SipHasher13& h) { h.write_str("\xC3\xA9"); }, {0xC3, 0xA9, 0xFF}},
      // Fields straddling 8-byte blocks at every offset.
      {"mixed",
       [](SipHasher13& h) {
         h.write_u8(1);
         h.write_u64(0x1122334455667788ULL);
         h.write_u16(0xA0B0);
         h.write_u32(0xC0D0E0F0);
         h.write_u64(0x0102030405060708ULL);
         h.write_str("xyz");
         h.write_u32(5);
       },
       {0x01, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0xB0, 0xA0, 0xF0, 0xE0, 0xD0, 0xC0,
        8, 7, 6, 5, 4, 3, 2, 1, 'x', 'y', 'z', 0xFF, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SipHasher13 h;
    c.feed(h);
    EXPECT_EQ(h.finish(), hash_of_bytes(c.bytes)) << c.name;
  }
}

TEST(BaseHash, TextTerminatorSeparatesNeighbours) {
  SipHasher13 a, b;
  a.write_str("ab");
  a.write_str("c");
  b.write_str("a");
  b.write_str("bc");
  EXPECT_NE(a.finish(), b.finish());
}

TEST(BaseHash, FinishDoesNotDisturbFurtherFeeding) {
  SipHasher13 h;
  h.write_u32(7);
  (void)h.finish();
  h.write_u32(9);
  SipHasher13 once;
  once.write_u32(7);
  once.write_u32(9);
  EXPECT_EQ(h.finish(), once.finish());
}

TEST(BaseHash, Xxh3OfKnownInputs) {
  // Published XXH3_64bits value of the empty input (seed 0).
  EXPECT_EQ(xxh3_64(std::string_view{}), 0x2D06800538D394C2ULL);
  const std::string text = "quorble";
  EXPECT_EQ(xxh3_64(text), xxh3_64(std::as_bytes(std::span(text.data(), text.size()))));
  EXPECT_NE(xxh3_64(std::string_view("a")), xxh3_64(std::string_view("b")));
}

}  // namespace
}  // namespace quorble::core
