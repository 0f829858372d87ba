// Coordinate remaps: polar, mirror, kaleidoscope, corner pin, slant, tiling.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/distort.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(PolarCoordinatesEffect)
QUORBLE_DEFINE_EFFECT_BODY(PolarCoordinatesEffect)
QUORBLE_DEFINE_COMPONENT_OPS(MirrorEffect)
QUORBLE_DEFINE_EFFECT_BODY(MirrorEffect)
QUORBLE_DEFINE_COMPONENT_OPS(KaleidoscopeEffect)
QUORBLE_DEFINE_EFFECT_BODY(KaleidoscopeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(CornerPinEffect)
QUORBLE_DEFINE_EFFECT_BODY(CornerPinEffect)
QUORBLE_DEFINE_COMPONENT_OPS(SlantEffect)
QUORBLE_DEFINE_EFFECT_BODY(SlantEffect)
QUORBLE_DEFINE_COMPONENT_OPS(OffsetTileEffect)
QUORBLE_DEFINE_EFFECT_BODY(OffsetTileEffect)

}  // namespace quorble::core
