#pragma once

// The field hash of a plain colour, fed by the generated evaluated-field hash
// of components that hold Color fields (gradient start and end colours):
// r, g, b, a as four f32 bit patterns. Include before field_ops_impl.h.

#include "core/base/hash.h"
#include "core/types/color.h"

namespace quorble::core {

inline void hash_into(const Color& c, Hasher& hasher) noexcept {
  hasher.write_f32(c.r);
  hasher.write_f32(c.g);
  hasher.write_f32(c.b);
  hasher.write_f32(c.a);
}

}  // namespace quorble::core
