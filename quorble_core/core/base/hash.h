#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorble::core {

// Streaming SipHash-1-3 (one compression round per 8-byte block, three
// finalisation rounds). Cache keys and stored hashes depend on the exact
// bytes fed, so every value type feeds through the typed writers below:
// integers little-endian at their width, floats as their bit patterns,
// lengths as u64, text as its UTF-8 bytes followed by one 0xFF byte. Byte
// streaming is invariant: feeding "ab" then "c" equals feeding "abc".
class SipHasher13 {
 public:
  // Both keys zero: the key every stand-alone hash of the model uses.
  SipHasher13() noexcept : SipHasher13(0, 0) {}
  SipHasher13(std::uint64_t key0, std::uint64_t key1) noexcept;

  void write_bytes(const void* data, std::size_t size) noexcept;
  void write_bytes(std::span<const std::byte> bytes) noexcept {
    write_bytes(bytes.data(), bytes.size());
  }

  void write_u8(std::uint8_t v) noexcept;
  void write_u16(std::uint16_t v) noexcept;
  void write_u32(std::uint32_t v) noexcept;
  void write_u64(std::uint64_t v) noexcept;
  void write_i8(std::int8_t v) noexcept { write_u8(static_cast<std::uint8_t>(v)); }
  void write_i16(std::int16_t v) noexcept { write_u16(static_cast<std::uint16_t>(v)); }
  void write_i32(std::int32_t v) noexcept { write_u32(static_cast<std::uint32_t>(v)); }
  void write_i64(std::int64_t v) noexcept { write_u64(static_cast<std::uint64_t>(v)); }
  // The 4-byte IEEE bit pattern: -0.0 and 0.0 hash differently, and so do
  // NaNs with different payloads.
  void write_f32(float v) noexcept;
  void write_f64(double v) noexcept;
  // One byte, 0 or 1.
  void write_bool(bool v) noexcept { write_u8(v ? 1 : 0); }
  // Collection lengths are fed as u64 whatever the platform's size_t.
  void write_len(std::uint64_t n) noexcept { write_u64(n); }
  // UTF-8 bytes and a terminating 0xFF, which no UTF-8 text contains, so
  // ("ab","c") and ("a","bc") hash differently.
  void write_str(std::string_view text) noexcept;

  // The hash of everything fed so far; the hasher may keep being fed.
  [[nodiscard]] std::uint64_t finish() const noexcept;

 private:
  void write_word(std::uint64_t v, std::size_t n) noexcept;

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;      // pending bytes, little-endian
  std::size_t tail_len_ = 0;    // number of pending bytes (0..7)
  std::uint64_t length_ = 0;    // total bytes fed (mod 2^64)
};

// The model's general hasher.
using Hasher = SipHasher13;

// SipHash-1-3 with zero keys of a byte string.
std::uint64_t siphash13(std::span<const std::byte> bytes) noexcept;

// xxHash3 64-bit (seed 0) from libxxhash, for content hashes of large blobs.
std::uint64_t xxh3_64(std::span<const std::byte> bytes) noexcept;
std::uint64_t xxh3_64(std::string_view bytes) noexcept;

}  // namespace quorble::core
