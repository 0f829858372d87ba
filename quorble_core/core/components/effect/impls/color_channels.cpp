// Channel routing, mixing and keying.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/color.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(ShiftChannelsEffect)
QUORBLE_DEFINE_EFFECT_BODY(ShiftChannelsEffect)
QUORBLE_DEFINE_COMPONENT_OPS(ChannelMixerEffect)
QUORBLE_DEFINE_EFFECT_BODY(ChannelMixerEffect)
QUORBLE_DEFINE_COMPONENT_OPS(KeyingEffect)
QUORBLE_DEFINE_EFFECT_BODY(KeyingEffect)
QUORBLE_DEFINE_COMPONENT_OPS(AlphaChokerEffect)
QUORBLE_DEFINE_EFFECT_BODY(AlphaChokerEffect)

}  // namespace quorble::core
