// Roughened edges, grain, glitches, scanlines and echoes.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/stylize.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(RoughenEdgesEffect)
QUORBLE_DEFINE_EFFECT_BODY(RoughenEdgesEffect)
QUORBLE_DEFINE_COMPONENT_OPS(FilmGrainEffect)
QUORBLE_DEFINE_EFFECT_BODY(FilmGrainEffect)
QUORBLE_DEFINE_COMPONENT_OPS(GlitchEffect)
QUORBLE_DEFINE_EFFECT_BODY(GlitchEffect)
QUORBLE_DEFINE_COMPONENT_OPS(ScanlineEffect)
QUORBLE_DEFINE_EFFECT_BODY(ScanlineEffect)
QUORBLE_DEFINE_COMPONENT_OPS(EchoEffect)
QUORBLE_DEFINE_EFFECT_BODY(EchoEffect)

}  // namespace quorble::core
