#pragma once

// Little-endian integer fields of the preview cache's byte layouts.

#include <cstdint>
#include <cstring>

namespace quorble::render::preview_cache {

template <class T>
inline void put_le(std::uint8_t* out, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <class T>
inline T get_le(const std::uint8_t* in) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(in[i]) << (8 * i));
  return v;
}

}  // namespace quorble::render::preview_cache
