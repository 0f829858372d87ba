#include "core/base/hash.h"

#include <bit>
#include <cstring>

#include <xxhash.h>

namespace quorble::core {
namespace {

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2,
                      std::uint64_t& v3) noexcept {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

inline std::uint64_t load_le64(const unsigned char* p) noexcept {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

SipHasher13::SipHasher13(std::uint64_t key0, std::uint64_t key1) noexcept
    : v0_(key0 ^ 0x736f6d6570736575ULL),
      v1_(key1 ^ 0x646f72616e646f6dULL),
      v2_(key0 ^ 0x6c7967656e657261ULL),
      v3_(key1 ^ 0x7465646279746573ULL) {}

void SipHasher13::write_bytes(const void* data, std::size_t size) noexcept {
  const auto* p = static_cast<const unsigned char*>(data);
  length_ += size;
  // Fill the pending block first.
  while (size > 0 && tail_len_ != 0) {
    tail_ |= std::uint64_t{*p} << (8 * tail_len_);
    ++p;
    --size;
    if (++tail_len_ == 8) {
      v3_ ^= tail_;
      sip_round(v0_, v1_, v2_, v3_);
      v0_ ^= tail_;
      tail_ = 0;
      tail_len_ = 0;
    }
  }
  while (size >= 8) {
    const std::uint64_t m = load_le64(p);
    v3_ ^= m;
    sip_round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
    p += 8;
    size -= 8;
  }
  while (size > 0) {
    tail_ |= std::uint64_t{*p} << (8 * tail_len_);
    ++tail_len_;
    ++p;
    --size;
  }
}

// Feeds the low `n` bytes (1..8) of v, little-endian, without going
// through the byte loop: most model hashing is small typed fields.
void SipHasher13::write_word(std::uint64_t v, std::size_t n) noexcept {
  length_ += n;
  tail_ |= v << (8 * tail_len_);
  if (tail_len_ + n < 8) {
    tail_len_ += n;
    return;
  }
  const std::size_t used = 8 - tail_len_;  // bytes of v that completed the block
  v3_ ^= tail_;
  sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= tail_;
  tail_ = used < 8 ? v >> (8 * used) : 0;
  tail_len_ = n - used;
}

void SipHasher13::write_u8(std::uint8_t v) noexcept { write_word(v, 1); }
void SipHasher13::write_u16(std::uint16_t v) noexcept { write_word(v, 2); }
void SipHasher13::write_u32(std::uint32_t v) noexcept { write_word(v, 4); }
void SipHasher13::write_u64(std::uint64_t v) noexcept { write_word(v, 8); }

void SipHasher13::write_f32(float v) noexcept { write_u32(std::bit_cast<std::uint32_t>(v)); }

void SipHasher13::write_f64(double v) noexcept { write_u64(std::bit_cast<std::uint64_t>(v)); }

void SipHasher13::write_str(std::string_view text) noexcept {
  write_bytes(text.data(), text.size());
  write_u8(0xFF);
}

std::uint64_t SipHasher13::finish() const noexcept {
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  const std::uint64_t b = ((length_ & 0xFF) << 56) | tail_;
  v3 ^= b;
  sip_round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xFF;
  sip_round(v0, v1, v2, v3);
  sip_round(v0, v1, v2, v3);
  sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::span<const std::byte> bytes) noexcept {
  SipHasher13 h;
  h.write_bytes(bytes);
  return h.finish();
}

std::uint64_t xxh3_64(std::span<const std::byte> bytes) noexcept {
  return XXH3_64bits(bytes.data(), bytes.size());
}

std::uint64_t xxh3_64(std::string_view bytes) noexcept {
  return XXH3_64bits(bytes.data(), bytes.size());
}

}  // namespace quorble::core
