#include "core/components/effect/impls/transition.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(CropEffect)
QUORBLE_DEFINE_EFFECT_BODY(CropEffect)
QUORBLE_DEFINE_COMPONENT_OPS(LinearWipeEffect)
QUORBLE_DEFINE_EFFECT_BODY(LinearWipeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(BlendEffect)
QUORBLE_DEFINE_EFFECT_BODY(BlendEffect)
QUORBLE_DEFINE_COMPONENT_OPS(MaskEffect)
QUORBLE_DEFINE_EFFECT_BODY(MaskEffect)
QUORBLE_DEFINE_COMPONENT_OPS(DirectMaskEffect)
QUORBLE_DEFINE_EFFECT_BODY(DirectMaskEffect)
QUORBLE_DEFINE_COMPONENT_OPS(RadialWipeEffect)
QUORBLE_DEFINE_EFFECT_BODY(RadialWipeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(VenetianBlindsEffect)
QUORBLE_DEFINE_EFFECT_BODY(VenetianBlindsEffect)
QUORBLE_DEFINE_COMPONENT_OPS(BlockDissolveEffect)
QUORBLE_DEFINE_EFFECT_BODY(BlockDissolveEffect)

}  // namespace quorble::core
