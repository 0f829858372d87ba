// The text selector.
// By-name operations and JSON bodies from their field lists, a few kinds
// per file so that no file costs much more than the others to compile.
#include "core/components/effect/impls/time_text_control.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/effect/effect_body_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(TextSelectorEffect)
QUORBLE_DEFINE_EFFECT_BODY(TextSelectorEffect)

}  // namespace quorble::core
