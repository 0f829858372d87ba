// Blending, track mattes and the direct mask.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/transition.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(BlendEffect)
QUORBLE_DEFINE_EFFECT_BODY(BlendEffect)
QUORBLE_DEFINE_COMPONENT_OPS(MaskEffect)
QUORBLE_DEFINE_EFFECT_BODY(MaskEffect)
QUORBLE_DEFINE_COMPONENT_OPS(DirectMaskEffect)
QUORBLE_DEFINE_EFFECT_BODY(DirectMaskEffect)

}  // namespace quorble::core
