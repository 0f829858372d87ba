// Wipes, dissolves and crops.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/transition.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(LinearWipeEffect)
QUORBLE_DEFINE_EFFECT_BODY(LinearWipeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(RadialWipeEffect)
QUORBLE_DEFINE_EFFECT_BODY(RadialWipeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(VenetianBlindsEffect)
QUORBLE_DEFINE_EFFECT_BODY(VenetianBlindsEffect)
QUORBLE_DEFINE_COMPONENT_OPS(BlockDissolveEffect)
QUORBLE_DEFINE_EFFECT_BODY(BlockDissolveEffect)
QUORBLE_DEFINE_COMPONENT_OPS(CropEffect)
QUORBLE_DEFINE_EFFECT_BODY(CropEffect)

}  // namespace quorble::core
