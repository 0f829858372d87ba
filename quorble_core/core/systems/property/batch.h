#pragma once

// The property system's per-frame work. A plan lists the properties of a
// composition that can change with time (keyframes or an expression) and is
// rebuilt only when that set or the structure changes; executing it each
// frame evaluates those properties of the layers that matter at the frame
// into the composition's result caches, where later readers find them.

#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/property/address.h"
#include "core/property/id.h"
#include "core/types/entity.h"

namespace quorble::core {

class Composition;

struct FloatEvaluationTask {
  std::string name;  // the address's stack name
  PropertyAddress address;
  EntityId entity;
  PropertyId id;  // of `name`
};

// The text of a text layer.
struct TextEvaluationTask {
  std::string name;
  PropertyAddress address;
  EntityId entity;
};

using EvaluationTask = std::variant<FloatEvaluationTask, TextEvaluationTask>;

struct EvaluationPlan {
  std::vector<EvaluationTask> tasks;
  // Layers outside the layer order, in all_entities order.
  std::vector<EntityId> unordered_layers;
  // Layers owning a property some expression reads: always evaluated.
  std::unordered_set<EntityId> referenced_layers;
  // Scratch of each execution: the layers that matter at its time, sorted
  // and unique. A sorted list keeps its storage from frame to frame.
  std::vector<EntityId> active_layers;

  bool is_active(EntityId layer) const;
};

// Never fails; names no component knows produce no task.
EvaluationPlan build_evaluation_plan(const Composition& composition);

// Sets the composition's current time to `time`, advances the time-driven
// effect fields of active layers and files every planned property of the
// layers that matter into the float and string result maps under `time`.
void evaluate_all_properties_with_plan(Composition& composition, EvaluationPlan& plan,
                                       double time);

}  // namespace quorble::core
