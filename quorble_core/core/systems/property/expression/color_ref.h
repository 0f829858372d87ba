#pragma once

// The paint object of a colour value and back, and indexed colour
// references: a colour-value property followed by "[i]" and
// optionally ".r", ".g", ".b" or ".a" names one colour of its effective
// gradient stops (index 0 of a solid value is the solid colour).

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/systems/property/expression/value.h"
#include "core/types/color.h"
#include "core/types/entity.h"

namespace quorble::core {
class EvaluationContext;
}

namespace quorble::core::expression {

// Every key of the paint object; numbers that are not finite become null.
Json color_value_to_json(const ColorValue& value);
// A colour (array, or object with r, g and b and no style) gives a solid
// value; a paint object changes `base` key by key. Numbers that are not
// finite f32 values are ignored, and at most 20 stops are kept.
Result<ColorValue> json_value_to_color_value(const Json& value, const ColorValue& base);

struct IndexedColorPath {
  std::string_view base;
  std::uint64_t index = 0;
  char channel = 0;  // 'r', 'g', 'b', 'a' or 0
};
std::optional<IndexedColorPath> split_indexed_color_reference_path(std::string_view path);

struct IndexedColor {
  Color color;
  char channel = 0;
};
// Nothing when the path is no indexed reference to a colour-value property
// of the layer.
std::optional<Result<IndexedColor>> try_evaluate_indexed_color_reference(const EvaluationContext& ctx,
                                                                         EntityId layer,
                                                                         std::string_view path,
                                                                         double time);

}  // namespace quorble::core::expression
