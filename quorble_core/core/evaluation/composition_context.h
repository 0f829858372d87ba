#pragma once

// The evaluation context of one composition at one time: what evaluators
// receive when they work on a composition's own layers. It owns nothing and
// is cheap to copy; users build one where they need it and drop it when the
// call returns. Frame rate, width and height come from the composition's
// settings; by-name evaluation snaps times to the frame grid unless the
// continuous-time flag is set (motion-blur sampling sets it).

#include <cstdint>

#include "core/evaluation_context.h"
#include "core/types/entity.h"

namespace quorble::core {

class Composition;

class CompositionContext final : public EvaluationContext {
 public:
  CompositionContext(const Composition& composition, double time) noexcept;

  const Composition& composition() const noexcept { return *composition_; }
  double time() const noexcept { return time_; }
  std::uint32_t width() const noexcept { return width_; }
  std::uint32_t height() const noexcept { return height_; }
  bool continuous_time() const noexcept { return continuous_time_; }
  // The time property reads use: `time` itself in a continuous context,
  // else snapped to the frame grid (snap_to_frame).
  double property_time(double time) const noexcept;

  // Copies with one thing changed.
  CompositionContext with_continuous_time() const noexcept;
  CompositionContext with_frame_size(std::uint32_t width, std::uint32_t height) const noexcept;

  double frame_rate() const override { return frame_rate_; }
  bool layer_has_expressions(EntityId layer) const override;
  bool first_content_is_particle(EntityId layer) const override;
  const PropertyEvaluationSystem& property_evaluation() const override;

 private:
  const Composition* composition_;
  double time_;
  double frame_rate_;
  std::uint32_t width_;
  std::uint32_t height_;
  bool continuous_time_ = false;
};

}  // namespace quorble::core
