// Tone mapping: thresholds, posterizing, tints and dithering.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/color.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(ThresholdEffect)
QUORBLE_DEFINE_EFFECT_BODY(ThresholdEffect)
QUORBLE_DEFINE_COMPONENT_OPS(PosterizeEffect)
QUORBLE_DEFINE_EFFECT_BODY(PosterizeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(SepiaEffect)
QUORBLE_DEFINE_EFFECT_BODY(SepiaEffect)
QUORBLE_DEFINE_COMPONENT_OPS(GrayscaleEffect)
QUORBLE_DEFINE_EFFECT_BODY(GrayscaleEffect)
QUORBLE_DEFINE_COMPONENT_OPS(TintEffect)
QUORBLE_DEFINE_EFFECT_BODY(TintEffect)
QUORBLE_DEFINE_COMPONENT_OPS(TritoneEffect)
QUORBLE_DEFINE_EFFECT_BODY(TritoneEffect)
QUORBLE_DEFINE_COMPONENT_OPS(DitherEffect)
QUORBLE_DEFINE_EFFECT_BODY(DitherEffect)
QUORBLE_DEFINE_COMPONENT_OPS(UnmultEffect)
QUORBLE_DEFINE_EFFECT_BODY(UnmultEffect)

}  // namespace quorble::core
