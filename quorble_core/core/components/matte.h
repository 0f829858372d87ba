#pragma once

// The matte measure a masked layer is composited with. A layer's mirrored
// matte settings carry only the mask effect's source name and mode; its
// `inverted` switch is applied here, where the compositor picks the measure,
// so that switching it on actually inverts the matte.

#include "core/types/enums.h"

namespace quorble::core {

// With `inverted` on, Alpha and InverseAlpha trade places, and so do
// Luminance and InverseLuminance; off, the mode is used as it is.
constexpr MaskMode applied_matte_mode(MaskMode mode, bool inverted) noexcept {
  if (!inverted) return mode;
  switch (mode) {
    case MaskMode::Alpha: return MaskMode::InverseAlpha;
    case MaskMode::InverseAlpha: return MaskMode::Alpha;
    case MaskMode::Luminance: return MaskMode::InverseLuminance;
    case MaskMode::InverseLuminance: return MaskMode::Luminance;
  }
  return mode;
}

}  // namespace quorble::core
