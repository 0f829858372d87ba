#include "core/systems/property_system.h"

#include "core/composition/composition.h"
#include "core/property/eval_at.h"

namespace quorble::core {

void PropertySystem::update(Composition& composition, double /*time*/) {
  const double t = composition.current_time;
  composition.evaluator.property_cache.clear();

  const std::uint64_t instance = composition.instance.value();
  const std::uint64_t animation = composition.animated_properties_version;
  const std::uint64_t structure = composition.structure_version;
  const bool keep = plan_built_ && plan_ && plan_composition_ == instance &&
                    plan_animation_counter_ == animation && plan_structure_counter_ == structure;
  if (!keep) {
    plan_ = build_evaluation_plan(composition);
    ++plans_built_;
    plan_built_ = true;
    plan_composition_ = instance;
    plan_animation_counter_ = animation;
    plan_structure_counter_ = structure;
  }
  // A frame rate of 0 or 1 snaps to whole seconds.
  const double snapped = snap_to_frame(t, static_cast<double>(composition.config.frame_rate));
  evaluate_all_properties_with_plan(composition, *plan_, snapped);
}

}  // namespace quorble::core
