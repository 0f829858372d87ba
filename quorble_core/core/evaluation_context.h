#pragma once

// The read-only view of a composition at a time that evaluators receive.
// Only the queries the property layer makes are declared here; the
// composition's evaluation machinery implements them.

#include "core/types/entity.h"

namespace quorble::core {

class PropertyEvaluationSystem;
class CompositionContext;

class EvaluationContext {
 public:
  virtual ~EvaluationContext() = default;

  // Frames per second of the composition. May be 0 or NaN; callers that
  // snap times treat such rates as 1.
  virtual double frame_rate() const = 0;

  // Whether the composition's expression table holds at least one
  // expression for a property of this layer.
  virtual bool layer_has_expressions(EntityId layer) const = 0;

  // Whether the first content entry of the layer's component stack is
  // particle content.
  virtual bool first_content_is_particle(EntityId layer) const = 0;

  // The evaluator that answers for properties by address in contexts that
  // are not a composition's (a composition's own layers are evaluated by
  // `Evaluable` itself). By default every property is missing.
  virtual const PropertyEvaluationSystem& property_evaluation() const;

  // The context of one composition's own layers, when this is one.
  virtual const CompositionContext* as_composition_context() const noexcept { return nullptr; }
};

}  // namespace quorble::core
