// valueAtTime(t) / value_at(t): the own property's keyframed value at
// another time, as a whole text or as a trailing method of another text;
// posterizeTime(fps, value): the value read at the time stepped down to a
// grid of 1/fps seconds.

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/evaluation_context.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/scalar_eval.h"
#include "core/systems/property/expression/script.h"
#include "core/systems/property/expression/script_eval.h"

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

// ---- posterizeTime --------------------------------------------------------------

namespace quorble::core::expression {

ScriptVariables build_posterize_value_vars(const EvaluationContext& ctx, EntityId entity, std::string_view name,
                                           double time) {
  Json own = evaluate_property_base_json_at_time(ctx, entity, name, time);
  ScriptVariables vars;
  if (own.is_object()) {
    for (auto it = own.begin(); it != own.end(); ++it) vars.emplace(it.key(), it.value());
  }
  vars["value"] = std::move(own);
  return vars;
}

Result<Json> eval_posterize_time_call(std::string_view args_text, const ScriptVariables& vars, const Frame& frame) {
  const auto args = split_function_args(args_text);
  if (args.size() != 2) return fail("posterizeTime requires 2 arguments (fps, value)");
  const auto rate_value = eval_script_value(args[0], vars, frame);
  if (!rate_value) return rate_value;
  const auto rate = json_value_to_f32(*rate_value, frame.name);
  if (!rate) return fail(rate.error());
  const double fps = static_cast<double>(*rate);
  const double composition_rate = frame.ctx.frame_rate();
  double t = frame.time;
  // A rate that cannot step (none, negative, not a number, at or above the
  // composition's) leaves the time as it is. The tolerance keeps a time
  // that lies on a step, such as 0.29 s at 100 steps per second, on it.
  if (fps > 0.0 && !(fps >= composition_rate)) {
    const double steps = t * fps;
    t = std::floor(steps + std::max(std::fabs(steps), 1.0) * 1e-9) / fps;
  }
  const ScriptVariables stepped = build_posterize_value_vars(frame.ctx, frame.entity, frame.name, t);
  if (trim(args[1]) == "value") {
    const Json& value = stepped.at("value");
    if (value.is_number()) return value;
    if (value.is_object()) {
      auto number = [&](std::string_view key) -> std::optional<double> {
        const Json* v = get_object_key_case_insensitive(value, key);
        if (v == nullptr || !v->is_number()) return std::nullopt;
        return v->get<double>();
      };
      const auto x = number("x"), y = number("y"), z = number("z");
      if (x && y && z) return Json::array({finite_number(*x), finite_number(*y), finite_number(*z)});
      if (x && y) return Json::array({finite_number(*x), finite_number(*y)});
      const auto r = number("r"), g = number("g"), b = number("b");
      if (r && g && b) {
        return Json::array(
            {finite_number(*r), finite_number(*g), finite_number(*b), finite_number(number("a").value_or(1.0))});
      }
    }
  }
  return eval_script_value(args[1], stepped, frame.at_time(t));
}

Attempt<Json> try_eval_posterize_time_top_level(std::string_view text, const Frame& frame) {
  for (std::string_view name : {"posterizeTime", "posterizetime"}) {
    const auto call = parse_function_call(text, name);
    if (!call) continue;
    if (!call->rest.empty()) return std::nullopt;
    const ScriptVariables vars = build_posterize_value_vars(frame.ctx, frame.entity, frame.name, frame.time);
    return eval_posterize_time_call(call->args, vars, frame);
  }
  return std::nullopt;
}

}  // namespace quorble::core::expression
