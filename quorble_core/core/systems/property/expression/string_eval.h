#pragma once

// Text-valued expressions: quoted literals, the property's own text,
// concatenation with '+', scripts, layer objects and property reads, and
// numbers formatted as text.

#include <string>
#include <string_view>

#include "core/systems/property/expression/scalar_eval.h"

namespace quorble::core::expression {

// `base` is the property's current text (`value` in the expression).
Result<std::string> evaluate_string_expression_impl(std::string_view text, const Frame& frame, std::string_view base);
// One operand of a concatenation: as text, else as a number.
Result<std::string> eval_string_or_number(std::string_view text, const Frame& frame, std::string_view base);

}  // namespace quorble::core::expression
