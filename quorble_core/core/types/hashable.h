#pragma once

#include <concepts>

#include "core/base/hash.h"

// The field-hash contract of effect field values. Render caches detect a
// changed effect by hashing its evaluated fields one after another in a fixed
// order into one SipHash-1-3 hasher, which the effect then finishes itself.
//
// A type joins by providing, in its own namespace (found by argument-
// dependent lookup):
//   void hash_into(const T& value, Hasher& hasher);
// which feeds the value's bytes (integers little-endian at their width, f32
// as bit patterns) and cannot fail.

namespace quorble::core {

template <class T>
concept HashableFieldAny = requires(const T& value, Hasher& hasher) {
  { hash_into(value, hasher) } -> std::same_as<void>;
};

}  // namespace quorble::core
