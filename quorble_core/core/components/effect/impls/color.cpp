// Brightness, hue, exposure and level corrections.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/color.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(BrightnessContrastEffect)
QUORBLE_DEFINE_EFFECT_BODY(BrightnessContrastEffect)
QUORBLE_DEFINE_COMPONENT_OPS(HueSaturationEffect)
QUORBLE_DEFINE_EFFECT_BODY(HueSaturationEffect)
QUORBLE_DEFINE_COMPONENT_OPS(ExposureEffect)
QUORBLE_DEFINE_EFFECT_BODY(ExposureEffect)
QUORBLE_DEFINE_COMPONENT_OPS(LevelsEffect)
QUORBLE_DEFINE_EFFECT_BODY(LevelsEffect)
QUORBLE_DEFINE_COMPONENT_OPS(ColorBalanceEffect)
QUORBLE_DEFINE_EFFECT_BODY(ColorBalanceEffect)
QUORBLE_DEFINE_COMPONENT_OPS(SolarizeEffect)
QUORBLE_DEFINE_EFFECT_BODY(SolarizeEffect)
QUORBLE_DEFINE_COMPONENT_OPS(InvertEffect)
QUORBLE_DEFINE_EFFECT_BODY(InvertEffect)

}  // namespace quorble::core
