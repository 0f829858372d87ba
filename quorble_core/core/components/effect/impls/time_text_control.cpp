// Time effects and expression controls.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/time_text_control.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(TimeRemapEffect)
QUORBLE_DEFINE_EFFECT_BODY(TimeRemapEffect)
QUORBLE_DEFINE_COMPONENT_OPS(PosterizeTimeEffect)
QUORBLE_DEFINE_EFFECT_BODY(PosterizeTimeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(FreezeFrameEffect)
QUORBLE_DEFINE_EFFECT_BODY(FreezeFrameEffect)
QUORBLE_DEFINE_COMPONENT_OPS(ScalarControlEffect)
QUORBLE_DEFINE_EFFECT_BODY(ScalarControlEffect)
QUORBLE_DEFINE_COMPONENT_OPS(VectorControlEffect)
QUORBLE_DEFINE_EFFECT_BODY(VectorControlEffect)
QUORBLE_DEFINE_COMPONENT_OPS(ColorControlEffect)
QUORBLE_DEFINE_EFFECT_BODY(ColorControlEffect)
QUORBLE_DEFINE_COMPONENT_OPS(CheckboxControlEffect)
QUORBLE_DEFINE_EFFECT_BODY(CheckboxControlEffect)
QUORBLE_DEFINE_COMPONENT_OPS(AngleControlEffect)
QUORBLE_DEFINE_EFFECT_BODY(AngleControlEffect)
QUORBLE_DEFINE_COMPONENT_OPS(TextControlEffect)
QUORBLE_DEFINE_EFFECT_BODY(TextControlEffect)

}  // namespace quorble::core
