#pragma once

#include <concepts>

#include "core/base/hash.h"

// The content-hash contract of content field values. A content (shape, path,
// text, ...) detects a changed evaluated state by feeding its fields one
// after another, in a fixed order, into one SipHash-1-3 hasher that it
// finishes itself.
//
// A type joins by providing, in its own namespace (found by argument-
// dependent lookup):
//   void hash_content(const T& value, Hasher& hasher);
// which feeds the value's bytes (integers little-endian at their width, f32
// as bit patterns) and cannot fail.

namespace quorble::core {

template <class T>
concept HashableContentField = requires(const T& value, Hasher& hasher) {
  { hash_content(value, hasher) } -> std::same_as<void>;
};

}  // namespace quorble::core
