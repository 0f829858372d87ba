#pragma once

// The value of a layer's 3-D vector property at a time, expressions applied.
// Stand-in for the evaluation system's own entry until it evaluates vector
// properties itself: channels that carry an expression (or all three when
// the combined track has one) are asked of the evaluation system by their
// per-axis names ("{name}_x", ...); the rest come from the tracks.

#include <string_view>

#include "core/types/entity.h"
#include "core/types/vec.h"

namespace quorble::core {

class EvaluationContext;
class Vec3Property;

Vec3 evaluate_vec3_property(const EvaluationContext& ctx, EntityId entity,
                            const Vec3Property& property, std::string_view name, double time);

// Evaluates one per-axis name ("{name}_x") of the layer as a number through
// the evaluation system, the name addressed as require_property_address
// reads it (no composition id).
float evaluate_axis_by_name(const EvaluationContext& ctx, EntityId entity, std::string_view name,
                            char axis, double time);

}  // namespace quorble::core
