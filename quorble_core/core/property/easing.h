#pragma once

#include <algorithm>
#include <cmath>

#include "core/property/keyframe.h"

namespace quorble::core {

// Eased progress along the cubic timing curve (0,0) (x1,y1) (x2,y2) (1,1) at
// horizontal position t: Newton iterations on X(w) = t (at most 12, w kept in
// 0..1), then Y(w). All in f32; t is not clamped. Also used by render passes
// (masks, radial blur, gradients, particles) for their own easing.
[[nodiscard]] float cubic_bezier_progress(float t, float x1, float y1, float x2, float y2) noexcept;

// The timing-curve parameter w with X(w) = x, found as cubic_bezier_progress
// does. Splitting a Bezier segment needs the parameter itself.
[[nodiscard]] float cubic_bezier_solve_parameter(float x, float x1, float x2) noexcept;

// Linear fraction of `time` between two keyframe times: computed in f64,
// clamped to 0..1, narrowed to f32. 0 for an empty or reversed segment.
[[nodiscard]] inline float clamped_segment_fraction(double left_time, double right_time,
                                                    double time) noexcept {
  const double dt = right_time - left_time;
  if (!(dt > 0.0)) return 0.0f;
  // Times near +-1.7e308 overflow the differences; halved they do not, and
  // the quotient is the same.
  const double u = std::isinf(dt) ? (time * 0.5 - left_time * 0.5) / (right_time * 0.5 - left_time * 0.5)
                                  : (time - left_time) / dt;
  // fmin/fmax: a NaN time counts as the start of the segment.
  return static_cast<float>(std::fmin(std::fmax(u, 0.0), 1.0));
}

// Eased progress of the segment from `left` to `right` at `time`: the clamped
// linear fraction for Linear, the timing curve of left.ease_out and
// right.ease_in for Bezier, 0 for Hold.
template <class T>
[[nodiscard]] float keyframe_interpolation_progress(const PropertyKeyframe<T>& left,
                                                    const PropertyKeyframe<T>& right,
                                                    double time) noexcept {
  if (!(right.time - left.time > 0.0)) return 0.0f;
  const float u = clamped_segment_fraction(left.time, right.time, time);
  switch (left.interpolation) {
    case InterpolationType::Linear:
      return u;
    case InterpolationType::Bezier:
      return cubic_bezier_progress(u, left.ease_out.x, left.ease_out.y, right.ease_in.x,
                                   right.ease_in.y);
    case InterpolationType::Hold:
      break;
  }
  return 0.0f;
}

}  // namespace quorble::core
