#include "core/systems/property/expression/engine.h"

#include <cmath>
#include <string>

namespace quorble::core::expression {

Result<float> ExpressionEngine::evaluate_with_base_value(std::string_view text, const EvaluationContext& ctx,
                                                         EntityId entity, std::string_view name, double time,
                                                         float value) const {
  const EvaluationStack stack;
  return evaluate_with_stack(text, ctx, entity, name, stack, time, value);
}

Result<float> ExpressionEngine::evaluate_with_stack(std::string_view text, const EvaluationContext& ctx,
                                                    EntityId entity, std::string_view name,
                                                    const EvaluationStack& stack, double time,
                                                    float value) const {
  for (const auto& [layer, property] : stack) {
    if (layer != entity || property != name) continue;
    std::string chain;
    for (const auto& entry : stack) {
      if (!chain.empty()) chain += " -> ";
      chain += entry.second;
    }
    return fail("Circular reference detected: " + chain + " -> ... -> " + std::string(name));
  }
  const Frame frame{ctx, entity, name, stack, time, value};
  const auto result = eval_expr(text, frame);
  if (result && !std::isfinite(*result)) return fail("Expression produced a non-finite result");
  return result;
}

}  // namespace quorble::core::expression
