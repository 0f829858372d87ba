#pragma once

// A layer's transform as geometry at a time, through an evaluation context:
// its local transform record and its matrix composed with its parents'.

#include <optional>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/composition/entity_manager.h"
#include "core/types/entity.h"

namespace quorble::core {

class CompositionContext;

// None when the layer has no layer transform.
std::optional<Transform> evaluate_transform_at(const CompositionContext& ctx, EntityId layer,
                                               double time);
// Root * ... * parent * layer; the identity without a layer transform.
Mat4 evaluate_global_transform_at(const CompositionContext& ctx, EntityId layer, double time);
// As above at the exact time (no frame snapping), parents included.
Mat4 evaluate_global_transform_continuous_at(const CompositionContext& ctx, EntityId layer,
                                             double time);

}  // namespace quorble::core
