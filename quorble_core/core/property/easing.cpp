#include "core/property/easing.h"

#include <cmath>

namespace quorble::core {

namespace {

float bezier_coord(float w, float c1, float c2) noexcept {
  const float mw = 1.0f - w;
  return 3.0f * mw * mw * w * c1 + 3.0f * mw * w * w * c2 + w * w * w;
}

float bezier_coord_derivative(float w, float c1, float c2) noexcept {
  const float mw = 1.0f - w;
  return 3.0f * mw * mw * c1 + 6.0f * mw * w * (c2 - c1) + 3.0f * w * w * (1.0f - c2);
}

}  // namespace

float cubic_bezier_solve_parameter(float x, float x1, float x2) noexcept {
  float w = x;
  for (int i = 0; i < 12; ++i) {
    const float err = bezier_coord(w, x1, x2) - x;
    if (std::fabs(err) < 1e-5f) break;
    const float d = bezier_coord_derivative(w, x1, x2);
    if (std::fabs(d) <= 1e-6f) break;
    w = std::clamp(w - err / d, 0.0f, 1.0f);
  }
  return w;
}

float cubic_bezier_progress(float t, float x1, float y1, float x2, float y2) noexcept {
  const float w = cubic_bezier_solve_parameter(t, x1, x2);
  return bezier_coord(w, y1, y2);
}

}  // namespace quorble::core
