#pragma once

// The expression engine: what the property evaluation system and the
// expression editor's preview call to evaluate a property's expression.
// It keeps no state (the only shared state is the calling thread's cache of
// compiled programs) and never changes the composition.

#include <string_view>

#include "core/systems/property/expression/scalar_eval.h"
#include "core/systems/property/expression/value.h"

namespace quorble::core::expression {

class ExpressionEngine {
 public:
  // With an empty evaluation stack (the preview's entry).
  Result<float> evaluate_with_base_value(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                         std::string_view name, double time, float value) const;

  // Refuses a property already on the stack, then evaluates. A result that
  // is not finite is an error, so a property never receives an infinity or
  // NaN and keeps its keyframed or base value instead.
  Result<float> evaluate_with_stack(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                    std::string_view name, const EvaluationStack& stack, double time,
                                    float value) const;
};

}  // namespace quorble::core::expression
