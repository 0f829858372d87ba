#pragma once

// Unsigned integers of up to 128 bits in JSON text and trees.
//
// A tree holds integers of at most 64 bits; the parser turns a larger
// literal into the nearest double. Where a stored field may exceed that (a
// file's modification time in nanoseconds, far in the future), the parser
// is told the member's key (json_parse.h) and keeps the literal's decimal
// digits instead, in a tagged byte node of the tree. The readers below take
// either form, the tree writer prints the tagged node as the plain integer
// it came from, and the value form of a record uses the same node, so text,
// tree and value all hold the exact number.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_read.h"

namespace quorble::core {

__extension__ typedef unsigned __int128 u128;

// The decimal digits of `v` (no sign, no leading zeros).
std::string u128_text(u128 v);

// The digits when `text` is a plain unsigned decimal integer of at most 128
// bits (digits only, no leading zeros), else nothing.
std::optional<u128> parse_u128_text(std::string_view text) noexcept;

// An unsigned number when `v` fits 64 bits, else the tagged digits.
Json json_u128_value(u128 v);

// The digits held by a tagged node (always a valid integer of at most 128
// bits), or nothing for any other value.
std::optional<std::string_view> json_wide_integer_digits(const Json& v) noexcept;

// An unsigned 128-bit integer from an unsigned number or a tagged node;
// other values fail as the other integer readers do ("invalid type: ...,
// expected u128", a negative integer as "invalid value: ...").
JsonResult<u128> read_json_u128(const Json& v);

}  // namespace quorble::core
