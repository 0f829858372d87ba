#include "core/components/effect/impls/layer_matrix.h"

#include <cmath>

namespace quorble::core {

Mat4 translation_matrix(float x, float y, float z) noexcept {
  Mat4 m = Mat4::identity();
  m.at(0, 3) = x;
  m.at(1, 3) = y;
  m.at(2, 3) = z;
  return m;
}

Mat4 rotation_z_matrix(float radians) noexcept {
  const float k = std::cos(radians);
  const float n = std::sin(radians);
  Mat4 m = Mat4::identity();
  m.at(0, 0) = k;
  m.at(1, 0) = n;
  m.at(0, 1) = -n;
  m.at(1, 1) = k;
  return m;
}

Mat4 rotation_y_matrix(float radians) noexcept {
  const float k = std::cos(radians);
  const float n = std::sin(radians);
  Mat4 m = Mat4::identity();
  m.at(0, 0) = k;
  m.at(2, 0) = -n;
  m.at(0, 2) = n;
  m.at(2, 2) = k;
  return m;
}

Mat4 rotation_x_matrix(float radians) noexcept {
  const float k = std::cos(radians);
  const float n = std::sin(radians);
  Mat4 m = Mat4::identity();
  m.at(1, 1) = k;
  m.at(2, 1) = n;
  m.at(1, 2) = -n;
  m.at(2, 2) = k;
  return m;
}

Mat4 scale_matrix(const Vec3& s) noexcept {
  Mat4 m = Mat4::identity();
  m.at(0, 0) = s.x;
  m.at(1, 1) = s.y;
  m.at(2, 2) = s.z;
  return m;
}

Mat4 compose_layer_matrix(const Vec3& p, const Vec3& r, const Vec3& s, float anchor_x,
                          float anchor_y) noexcept {
  return ((((translation_matrix(p.x, p.y, p.z) * rotation_z_matrix(r.z)) * rotation_y_matrix(r.y)) *
           rotation_x_matrix(r.x)) *
          scale_matrix(s)) *
         translation_matrix(-anchor_x, -anchor_y, 0.0f);
}

}  // namespace quorble::core
