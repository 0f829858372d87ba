#pragma once

#include "core/property/interpolation.h"
#include "core/types/vec.h"

namespace quorble::core {

// Timing-curve control points of a keyframe created without explicit easing:
// with Bezier interpolation they give the straight timing curve.
inline constexpr Vec2 kDefaultEaseIn{1.0f, 1.0f};
inline constexpr Vec2 kDefaultEaseOut{0.0f, 0.0f};

// Keyframe times closer than this (strictly) are the same keyframe.
inline constexpr double kKeyframeTimeTolerance = 0.001;

[[nodiscard]] inline bool keyframe_times_match(double a, double b) noexcept {
  const double d = a - b;
  return d < kKeyframeTimeTolerance && d > -kKeyframeTimeTolerance;  // NaN never matches
}

template <class T>
struct PropertyKeyframe {
  double time = 0.0;
  T value{};
  // Second control point of the timing curve arriving at this keyframe.
  Vec2 ease_in = kDefaultEaseIn;
  // First control point of the timing curve leaving this keyframe.
  Vec2 ease_out = kDefaultEaseOut;
  // Interpolation of the segment that leaves this keyframe.
  InterpolationType interpolation = InterpolationType::Linear;

  friend bool operator==(const PropertyKeyframe& a, const PropertyKeyframe& b) {
    return a.time == b.time && a.value == b.value && a.ease_in == b.ease_in &&
           a.ease_out == b.ease_out && a.interpolation == b.interpolation;
  }
};

}  // namespace quorble::core
