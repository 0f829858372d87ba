#pragma once

// The value of a layer's 3-D vector property at a time, expressions applied.
// The time is snapped to the frame grid unless the context is continuous.
// A property already being evaluated further up answers its keyframed value;
// otherwise the expression stored for it (its own, or one filed under
// another spelling of its name) runs on the whole vector. When that fails,
// or the dimensions are split, or an axis carries an expression of its own,
// each axis is asked of by-name evaluation by its per-axis name
// ("{name}_x", ...), the keyframed component filling in.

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
