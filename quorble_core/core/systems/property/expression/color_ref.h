#pragma once

// Indexed colour references: a colour-value property followed by "[i]" and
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
