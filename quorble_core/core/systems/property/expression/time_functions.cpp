// valueAtTime(t) / value_at(t): the own property's keyframed value at
// another time, as a whole text or as a trailing method of another text.

#include <nlohmann/json.hpp>

#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/scalar_eval.h"

namespace quorble::core::expression {

std::optional<Result<ValueAtTimeSplit>> split_trailing_value_at_time_method(std::string_view text) {
  if (text.empty() || text.back() != ')') return std::nullopt;
  constexpr std::pair<std::string_view, std::string_view> kMarkers[] = {{".valueAtTime(", "valueAtTime"},
                                                                        {".value_at(", "value_at"}};
  for (const auto& [marker, method] : kMarkers) {
    std::size_t from = text.size();
    while (from > 0) {
      const std::size_t at = text.rfind(marker, from - 1);
      if (at == std::string_view::npos) break;
      from = at;
      const std::size_t arg_start = at + marker.size();
      if (arg_start >= text.size()) continue;
      int depth = 1;
      std::size_t close = std::string_view::npos;
      for (std::size_t i = arg_start; i < text.size(); ++i) {
        if (text[i] == '(') {
          ++depth;
        } else if (text[i] == ')') {
          if (depth == 1) {
            close = i;
            break;
          }
          --depth;
        }
      }
      if (close == std::string_view::npos || close + 1 != text.size()) continue;
      const std::string_view arg_text = text.substr(arg_start, close - arg_start);
      const auto args = split_function_args(arg_text);
      if (args.size() != 1) return Result<ValueAtTimeSplit>(fail(std::string(method) + " requires 1 argument (time)"));
      const std::string_view base = trim(text.substr(0, at));
      if (base.empty()) {
        return Result<ValueAtTimeSplit>(fail(std::string(method) + " requires a property before '.'"));
      }
      return Result<ValueAtTimeSplit>(ValueAtTimeSplit{base, args[0]});
    }
  }
  return std::nullopt;
}

Attempt<Json> try_eval_current_value_at_time_top_level(std::string_view text, const Frame& frame) {
  for (std::string_view name : {"valueAtTime", "value_at"}) {
    const auto call = parse_function_call(text, name);
    if (!call) continue;
    if (!call->rest.empty()) return std::nullopt;
    const auto args = split_function_args(call->args);
    if (args.size() != 1) return Result<Json>(fail(std::string(name) + " requires 1 argument (time)"));
    const auto t = eval_expr(args[0], frame);
    if (!t) return Result<Json>(fail(t.error()));
    return Result<Json>(
        evaluate_property_base_json_at_time(frame.ctx, frame.entity, frame.name, static_cast<double>(*t)));
  }
  return std::nullopt;
}

}  // namespace quorble::core::expression
