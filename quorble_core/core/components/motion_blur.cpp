#include "core/components/motion_blur.h"

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(MotionBlurComponent)

JsonResult<MotionBlurComponent> read_motion_blur_json(const Json& value) {
  return read_component_json<MotionBlurComponent>(value);
}

JsonResult<Json> write_motion_blur_json(const MotionBlurComponent& component) {
  return write_component_json(component);
}

}  // namespace quorble::core
