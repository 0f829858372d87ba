// Gradients and nine-slice scaling.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/generate.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(FourColorGradientEffect)
QUORBLE_DEFINE_EFFECT_BODY(FourColorGradientEffect)
QUORBLE_DEFINE_COMPONENT_OPS(GradientFillEffect)
QUORBLE_DEFINE_EFFECT_BODY(GradientFillEffect)
QUORBLE_DEFINE_COMPONENT_OPS(NineSliceEffect)
QUORBLE_DEFINE_EFFECT_BODY(NineSliceEffect)

}  // namespace quorble::core
