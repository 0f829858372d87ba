// Blurs, sharpening, mosaic and lens effects.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/distort.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(BlurEffect)
QUORBLE_DEFINE_EFFECT_BODY(BlurEffect)
QUORBLE_DEFINE_COMPONENT_OPS(RadialBlurEffect)
QUORBLE_DEFINE_EFFECT_BODY(RadialBlurEffect)
QUORBLE_DEFINE_COMPONENT_OPS(SharpenEffect)
QUORBLE_DEFINE_EFFECT_BODY(SharpenEffect)
QUORBLE_DEFINE_COMPONENT_OPS(MosaicEffect)
QUORBLE_DEFINE_EFFECT_BODY(MosaicEffect)
QUORBLE_DEFINE_COMPONENT_OPS(ChromaticAberrationEffect)
QUORBLE_DEFINE_EFFECT_BODY(ChromaticAberrationEffect)
QUORBLE_DEFINE_COMPONENT_OPS(LensDistortionEffect)
QUORBLE_DEFINE_EFFECT_BODY(LensDistortionEffect)

}  // namespace quorble::core
