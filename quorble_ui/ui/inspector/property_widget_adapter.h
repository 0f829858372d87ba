#pragma once

// What a property's static descriptor means for its inspector row: how fast
// a drag moves it, which names hold its value and which carry keyframes.

#include <optional>
#include <string>
#include <vector>

#include "core/component_macros/property_info.h"

namespace quorble::ui::inspector {

struct PropertyWidgetAdapter {
  static std::optional<double> drag_speed(const core::ComponentPropertyInfo& info);
  static std::vector<std::string> value_fields(const core::ComponentPropertyInfo& info);
  static std::vector<std::string> keyframe_fields(const core::ComponentPropertyInfo& info);
};

}  // namespace quorble::ui::inspector
