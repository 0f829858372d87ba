#pragma once

// The expression controls hold values for expressions to read; they never
// change a picture, so hashes, render stages and no-op checks skip them.

#include "core/components/effect/effect_kind.h"

namespace quorble::core {

constexpr bool is_expression_control(EffectKind kind) noexcept {
  switch (kind) {
    case EffectKind::ScalarControl:
    case EffectKind::VectorControl:
    case EffectKind::ColorControl:
    case EffectKind::CheckboxControl:
    case EffectKind::AngleControl:
    case EffectKind::TextControl:
      return true;
    default:
      return false;
  }
}

}  // namespace quorble::core
