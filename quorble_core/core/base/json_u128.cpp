#include "core/base/json_u128.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorble::core {

namespace {

// Marks a byte node as the digits of a wide integer; no other byte node
// ever enters the system's trees.
constexpr std::uint64_t kWideIntegerSubtype = 0x51;

}  // namespace

std::string u128_text(u128 v) {
  char buf[40];
  char* end = buf + sizeof buf;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  return std::string(p, end);
}

std::optional<u128> parse_u128_text(std::string_view text) noexcept {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  constexpr u128 kMax = ~u128{0};
  u128 v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<unsigned>(c - '0');
    if (v > (kMax - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  return v;
}

Json json_u128_value(u128 v) {
  if (v <= std::numeric_limits<std::uint64_t>::max()) return Json(static_cast<std::uint64_t>(v));
  const std::string digits = u128_text(v);
  return Json::binary(std::vector<std::uint8_t>(digits.begin(), digits.end()), kWideIntegerSubtype);
}

std::optional<std::string_view> json_wide_integer_digits(const Json& v) noexcept {
  if (!v.is_binary()) return std::nullopt;
  const Json::binary_t& bytes = v.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != kWideIntegerSubtype) return std::nullopt;
  const std::string_view digits(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!parse_u128_text(digits)) return std::nullopt;
  return digits;
}

JsonResult<u128> read_json_u128(const Json& v) {
  if (v.is_number_unsigned()) return static_cast<u128>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return tl::unexpected(json_invalid_value(v, "u128"));
  if (const auto digits = json_wide_integer_digits(v)) return *parse_u128_text(*digits);
  return tl::unexpected(json_invalid_type(v, "u128"));
}

}  // namespace quorble::core
