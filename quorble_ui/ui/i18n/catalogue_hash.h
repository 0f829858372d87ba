#pragma once

// The one hash of catalogue keys, shared by the generator that lays out the
// tables at build time and by the lookup. It is constexpr so that a literal
// key is hashed by the compiler: a lookup with a literal then costs one table
// probe and one key comparison.

#include <cstdint>
#include <string_view>

namespace quorble::ui::i18n {

// FNV-1a over the bytes, then the 64-bit finaliser of MurmurHash3 so that
// both halves are well mixed (the high half picks the bucket, the low half
// the slot).
constexpr std::uint64_t catalogue_hash(std::string_view key) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Maps a 32-bit value onto 0..n-1 without a division.
constexpr std::uint32_t catalogue_reduce(std::uint32_t value, std::uint32_t n) noexcept {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(value) * n) >> 32);
}

// The bucket of a key among `buckets`.
constexpr std::uint32_t catalogue_bucket(std::uint64_t hash, std::uint32_t buckets) noexcept {
  return catalogue_reduce(static_cast<std::uint32_t>(hash >> 32), buckets);
}

// The slot of a key among `slots`, given its bucket's seed. The generator
// picks each bucket's seed so that the keys of the bucket land in slots no
// other key takes.
constexpr std::uint32_t catalogue_slot(std::uint64_t hash, std::uint32_t seed, std::uint32_t slots) noexcept {
  std::uint32_t x = static_cast<std::uint32_t>(hash) ^ (seed * 0x9e3779b9U);
  x ^= x >> 16;
  x *= 0x85ebca6bU;
  x ^= x >> 13;
  x *= 0xc2b2ae35U;
  x ^= x >> 16;
  return catalogue_reduce(x, slots);
}

}  // namespace quorble::ui::i18n
