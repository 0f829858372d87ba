// Glows, bevels and vignettes.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/stylize.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(GlowEffect)
QUORBLE_DEFINE_EFFECT_BODY(GlowEffect)
QUORBLE_DEFINE_COMPONENT_OPS(InnerGlowEffect)
QUORBLE_DEFINE_EFFECT_BODY(InnerGlowEffect)
QUORBLE_DEFINE_COMPONENT_OPS(BevelEdgeEffect)
QUORBLE_DEFINE_EFFECT_BODY(BevelEdgeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(VignetteEffect)
QUORBLE_DEFINE_EFFECT_BODY(VignetteEffect)

}  // namespace quorble::core
