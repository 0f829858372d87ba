#pragma once

// The 64-bit id of a property text: the property half of the evaluation
// caches, the version tracker and a composition's location cache. It must be
// the same in every run and on every machine, so it is SipHash-1-3 with zero
// keys over the text's bytes and a 0xFF terminator; the text is not
// normalised ("Opacity" and "opacity" differ).

#include <compare>
#include <cstdint>
#include <functional>
#include <string_view>

namespace quorble::core {

class SipHasher13;

struct PropertyId {
  std::uint64_t value = 0;

  static PropertyId from_str(std::string_view text) noexcept;

  void hash_into(SipHasher13& hasher) const noexcept;

  auto operator<=>(const PropertyId&) const = default;
};

}  // namespace quorble::core

template <>
struct std::hash<quorble::core::PropertyId> {
  std::size_t operator()(quorble::core::PropertyId id) const noexcept {
    return static_cast<std::size_t>(id.value);
  }
};
