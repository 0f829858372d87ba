#pragma once

// A layer's motion blur: on/off, samples per frame and shutter angle, each
// animatable. Sits in the component stack as the MotionBlur entry.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/property/property.h"

namespace quorble::core {

struct MotionBlurComponent {
  static constexpr std::string_view kTypeName = "MotionBlurComponent";

  // A newly added component (script add_motion_blur, the inspector switch).
  Property<bool> is_enabled{true};
  std::string display_name;
  Property<std::uint32_t> samples{16u};
  Property<float> shutter_angle{180.0f};

  static constexpr auto fields() {
    using K = MotionBlurComponent;
    return std::make_tuple(field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
                           field("display_name", &K::display_name, {.by_name = false}),
                           field("samples", &K::samples,
                                 {.default_value = 8.0f,
                                  .row = prop_row::number("Samples:", 1.0f, 2.0f, 64.0f).whole(2, 64)}),
                           field("shutter_angle", &K::shutter_angle,
                                 {.default_value = 180.0f,
                                  .row = prop_row::number("Shutter Angle:", 1.0f, 0.0f, 720.0f).bounded(0, 720)}));
  }

  // Stored components written before `samples` was saved read as 8 samples.
  static MotionBlurComponent json_defaults() {
    MotionBlurComponent c;
    c.samples = Property<std::uint32_t>(8u);
    return c;
  }

  bool operator==(const MotionBlurComponent&) const = default;
};

QUORBLE_DECLARE_COMPONENT_OPS(MotionBlurComponent);

// The stored object {"is_enabled", "display_name", "samples",
// "shutter_angle"}; absent keys take json_defaults().
JsonResult<MotionBlurComponent> read_motion_blur_json(const Json& value);
JsonResult<Json> write_motion_blur_json(const MotionBlurComponent& component);

}  // namespace quorble::core
