#pragma once

// Properties read by name: "which number does the property called `name`
// of this layer have at this time?" Names are free text (plain fields,
// scoped and indexed names, channels, old flat names, aliases); the answer
// takes keyframes, the property's expression (or one stored under another
// spelling of its name), split vector dimensions, the motion path of
// transform vectors and a text layer's first-character override into
// account. Results are cached in the composition's evaluator until the
// property system's next update; a property already being evaluated
// further up (an expression cycle) answers without its expression and logs
// a warning.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/property/id.h"
#include "core/types/entity.h"

namespace quorble::core {

class EvaluationContext;
class CompositionContext;

// Nothing when no route finds a property of that name; `id` is
// PropertyId::from_str(name); `base` seeds the result and is overwritten by
// every route that finds the property. Contexts that are not a
// composition's hold no properties.
std::optional<float> evaluate_property_by_name_with_id_if_present(
    const CompositionContext& ctx, EntityId entity, std::string_view name, PropertyId id,
    double time, float base);
std::optional<float> evaluate_property_by_name_with_id_if_present(
    const EvaluationContext& ctx, EntityId entity, std::string_view name, PropertyId id,
    double time, float base);

// The stored base value of a numeric property (keyframes and expression
// ignored); flags as 1 or 0.
std::optional<float> view_float_property_base(const CompositionContext& ctx, EntityId entity,
                                              std::string_view name);
// The same, trying the old name's canonical name and aliases when the name
// itself finds nothing.
std::optional<float> get_current_property_value(const CompositionContext& ctx, EntityId entity,
                                                std::string_view name);
// The stored base text of a text property (keyframes and expression
// ignored); nothing when no component holds a text property of that name.
std::optional<std::string> get_current_property_value_string(const CompositionContext& ctx,
                                                             EntityId entity,
                                                             std::string_view name);

// Logs that `name` of `entity` was met again while its expression was being
// evaluated (`operation` names the evaluation that met it); the property
// then answers without its expression.
void warn_circular_dependency(std::string_view operation, EntityId entity, std::string_view name);

}  // namespace quorble::core
