// Warps around a centre or along a wave.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/distort.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(WaveWarpEffect)
QUORBLE_DEFINE_EFFECT_BODY(WaveWarpEffect)
QUORBLE_DEFINE_COMPONENT_OPS(BulgeEffect)
QUORBLE_DEFINE_EFFECT_BODY(BulgeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(TwirlEffect)
QUORBLE_DEFINE_EFFECT_BODY(TwirlEffect)
QUORBLE_DEFINE_COMPONENT_OPS(SpherizeEffect)
QUORBLE_DEFINE_EFFECT_BODY(SpherizeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(RippleEffect)
QUORBLE_DEFINE_EFFECT_BODY(RippleEffect)

}  // namespace quorble::core
