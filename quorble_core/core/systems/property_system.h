#pragma once

// Makes every animated property of the composition ready before drawing:
// at each update it empties the frame's result maps, keeps or rebuilds its
// evaluation plan, snaps the composition's current time to the frame grid
// and executes the plan there. The plan is rebuilt only when the set of
// animated properties (the animation counter) or the structure changed, or
// when it is given another composition than the one it was built for.

#include <cstdint>
#include <optional>

#include "core/systems/manager.h"
#include "core/systems/property/batch.h"

namespace quorble::core {

class PropertySystem final : public System {
 public:
  std::string_view name() const override { return "PropertySystem"; }
  // Works from the composition's current time; `time` is not used.
  void update(Composition& composition, double time) override;

  bool plan_built() const { return plan_built_; }
  const std::optional<EvaluationPlan>& plan() const { return plan_; }
  // How many plans this system has built (a statistic).
  std::uint64_t plans_built() const { return plans_built_; }

 private:
  bool plan_built_ = false;
  std::uint64_t plan_composition_ = 0;
  std::uint64_t plan_animation_counter_ = 0;
  std::uint64_t plan_structure_counter_ = 0;
  std::optional<EvaluationPlan> plan_;
  std::uint64_t plans_built_ = 0;
};

}  // namespace quorble::core
