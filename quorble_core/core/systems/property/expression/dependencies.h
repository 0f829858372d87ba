#pragma once

// Which properties an expression reads, found in its text without
// evaluating it: names of the own layer's properties, quoted layer
// references and layer selectors. The dependency system links each
// expression's property to what is listed here.

#include <string_view>
#include <vector>

#include "core/systems/property/expression_engine.h"

namespace quorble::core::expression {

// In order: own-layer names in candidate order, Layer("…") references in
// text order, then LayerIndex(…) and LayerFixed(…) references; a repeated
// dependency keeps its first position. Never fails.
std::vector<ExpressionDependency> detect_dependencies(std::string_view text, EntityId entity,
                                                      std::string_view property, const EvaluationContext& ctx);

}  // namespace quorble::core::expression
