#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace quorble::core {

// A generational key into a slot store: the slot index and the generation
// of that slot. A key names an entry only while both match, so the key of a
// removed entry never names a later entry reusing the slot. Index
// 4294967295 is the null key and never names an entry.
struct SlotKey {
  static constexpr std::uint32_t kNullIndex = std::numeric_limits<std::uint32_t>::max();

  std::uint32_t index = kNullIndex;
  std::uint32_t version = 0;

  static constexpr SlotKey null() noexcept { return SlotKey{}; }
  constexpr bool is_null() const noexcept { return index == kNullIndex; }

  // Equality of both fields; order by index, then version.
  constexpr bool operator==(const SlotKey&) const noexcept = default;
  constexpr auto operator<=>(const SlotKey&) const noexcept = default;
};

// Diagnostic text "{type_name}({index}v{version})", e.g. "EntityId(3v1)",
// or "{type_name}(null)" for the null key. For logs only; nothing parses it.
inline std::string slot_key_text(SlotKey key, std::string_view type_name) {
  std::string out(type_name);
  out.push_back('(');
  if (key.is_null()) {
    out += "null";
  } else {
    out += std::to_string(key.index);
    out.push_back('v');
    out += std::to_string(key.version);
  }
  out.push_back(')');
  return out;
}

}  // namespace quorble::core
