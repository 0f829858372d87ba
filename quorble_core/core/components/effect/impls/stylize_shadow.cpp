// Shadows, fills and strokes.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/stylize.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(DropShadowEffect)
QUORBLE_DEFINE_EFFECT_BODY(DropShadowEffect)
QUORBLE_DEFINE_COMPONENT_OPS(InnerShadowEffect)
QUORBLE_DEFINE_EFFECT_BODY(InnerShadowEffect)
QUORBLE_DEFINE_COMPONENT_OPS(FlatShadowEffect)
QUORBLE_DEFINE_EFFECT_BODY(FlatShadowEffect)
QUORBLE_DEFINE_COMPONENT_OPS(FillEffect)
QUORBLE_DEFINE_EFFECT_BODY(FillEffect)
QUORBLE_DEFINE_COMPONENT_OPS(StrokeEffect)
QUORBLE_DEFINE_EFFECT_BODY(StrokeEffect)

}  // namespace quorble::core
