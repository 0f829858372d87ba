#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace quorble::core {

// A 128-bit UUID in byte order.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // 36 characters, lower-case hexadecimal in byte order, grouped 8-4-4-4-12.
  std::string to_string() const;

  unsigned version() const noexcept { return bytes[6] >> 4; }

  bool operator==(const Uuid&) const = default;
  auto operator<=>(const Uuid&) const = default;
};

struct UuidError {
  std::string message;
};

// A random version-4 UUID (RFC 9562 variant) from the kernel's random
// source (getrandom). When the source cannot deliver there is no weaker
// fallback: the failure is returned.
tl::expected<Uuid, UuidError> generate_uuid_v4();

// Version-4 layout applied to 16 random bytes: byte 6 high nibble 4, byte 8
// high bits 10.
Uuid uuid_v4_from_random_bytes(const std::array<std::uint8_t, 16>& random) noexcept;

// Parses the canonical hyphenated form (either letter case); nothing for
// any other text.
std::optional<Uuid> parse_uuid(std::string_view text) noexcept;

}  // namespace quorble::core
