#pragma once

// The keyframe record shared by every value type: listing, copying and
// pasting keyframes, the timeline's drag preview, motion presets and the
// graph editor's preset tracks carry keyframes in this one form without
// knowing the property's value type. Timing is kept exactly; the value is
// one number, plus the whole colour value for colour-value properties.

#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/json_read.h"
#include "core/property/interpolation.h"
#include "core/property/keyframe.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core {

class JsonWriter;

struct Keyframe {
  double time = 0.0;
  float value = 0.0f;
  std::optional<ColorValue> color_value;
  Vec2 ease_in = kDefaultEaseIn;
  Vec2 ease_out = kDefaultEaseOut;
  InterpolationType interpolation = InterpolationType::Linear;

  bool operator==(const Keyframe&) const = default;
};

// A JSON array of records, each an object ("time" and "value" required) or
// an array of 2 to 6 fields in declaration order. The first error ends the
// read; no partial list is returned.
JsonResult<std::vector<Keyframe>> read_keyframes_json(const nlohmann::json& value);

// One record as an object, keys in declaration order, "color_value" only
// when present; non-finite numbers are written as null (and do not read
// back).
void write_keyframe_json(JsonWriter& writer, const Keyframe& keyframe);

}  // namespace quorble::core
