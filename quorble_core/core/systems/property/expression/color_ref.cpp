#include "core/systems/property/expression/color_ref.h"

#include <fmt/format.h>

#include "core/base/numeric.h"
#include "core/property/address.h"
#include "core/systems/property/expression/context_reads.h"

namespace quorble::core::expression {

std::optional<IndexedColorPath> split_indexed_color_reference_path(std::string_view path) {
  IndexedColorPath out;
  if (path.size() >= 2 && path[path.size() - 2] == '.' &&
      std::string_view("rgba").find(path.back()) != std::string_view::npos) {
    out.channel = path.back();
    path.remove_suffix(2);
  }
  const std::size_t open = path.rfind('[');
  if (open == std::string_view::npos || open == 0 || path.back() != ']' || open + 1 >= path.size()) {
    return std::nullopt;
  }
  const std::string_view inner = path.substr(open + 1, path.size() - open - 2);
  if (inner.empty() || inner.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  const auto index = parse_u64(inner);
  if (!index) return std::nullopt;
  out.base = path.substr(0, open);
  out.index = *index;
  return out;
}

std::optional<Result<IndexedColor>> try_evaluate_indexed_color_reference(const EvaluationContext& ctx,
                                                                         EntityId layer,
                                                                         std::string_view path,
                                                                         double time) {
  const auto split = split_indexed_color_reference_path(path);
  if (!split) return std::nullopt;
  const std::string stack = expression_path_to_stack_name(layer, split->base, std::nullopt);
  if (!has_color_value_property(ctx, layer, stack)) return std::nullopt;
  const ColorValue value = evaluate_color_value_at_name(ctx, layer, stack, time);
  if (value.style == ColorStyle::Solid) {
    if (split->index != 0) {
      return fail(fmt::format("ColorValue '{}' is solid and has no color at index {}", path, split->index));
    }
    return IndexedColor{value.solid, split->channel};
  }
  const EffectiveGradientStops stops = value.effective_gradient_stops();
  if (split->index >= stops.count) {
    return fail(fmt::format("ColorValue '{}' color index {} is out of range ({} colors)", path, split->index,
                            stops.count));
  }
  return IndexedColor{stops.stops[static_cast<std::size_t>(split->index)].color, split->channel};
}

}  // namespace quorble::core::expression
