#include "core/components/effect/impls/transform_matrix.h"

#include <cmath>
#include <limits>

#include "core/components/effect/impls/layer_matrix.h"
#include "core/components/effect/impls/transform.h"

namespace quorble::core {

namespace {

// The f32 nearest to pi/180; sine and cosine are then taken in f32 so the
// matrix matches the GPU pass bit for bit.
constexpr float kRadiansPerDegree = 0.017453292f;

// A split axis without a track stands for the combined base's component, not
// for the combined keyframes.
Vec3 sample(const Vec3Property& v, double time) {
  if (!v.is_split()) return v.evaluate_combined_spatial(time);
  Vec3 out = v.combined().base();
  for (Axis a : {Axis::X, Axis::Y, Axis::Z}) {
    if (const auto& track = v.split_track(a)) {
      Vec3Property::set_component(out, a, track->evaluate(time));
    }
  }
  return out;
}

}  // namespace

Mat4 operator*(const Mat4& a, const Mat4& b) noexcept {
  Mat4 out;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.at(r, k) * b.at(k, c);
      out.at(r, c) = sum;
    }
  }
  return out;
}

Mat4 evaluate_matrix(const TransformEffect& t, double time) {
  const Vec3 a = sample(t.anchor_point, time);
  const Vec3 p = sample(t.position, time);
  const Vec3 r = sample(t.rotation, time) * kRadiansPerDegree;
  const Vec3 s = sample(t.scale, time);
  return compose_layer_matrix(p, r, s, a.x, a.y);
}

Box evaluate_transformed_aabb(const TransformEffect& t, const Box& box, double time) {
  const float lo_x = std::fmin(box[0], box[2]);
  const float lo_y = std::fmin(box[1], box[3]);
  const float hi_x = std::fmax(box[0], box[2]);
  const float hi_y = std::fmax(box[1], box[3]);
  const float cx = (lo_x + hi_x) * 0.5f;
  const float cy = (lo_y + hi_y) * 0.5f;
  const float hx = (hi_x - lo_x) * 0.5f;
  const float hy = (hi_y - lo_y) * 0.5f;

  // Boxes are y-down, the matrix y-up: conjugate by the y flip.
  Mat4 flip = Mat4::identity();
  flip.at(1, 1) = -1.0f;
  const Mat4 h = (flip * evaluate_matrix(t, time)) * flip;

  constexpr float kInf = std::numeric_limits<float>::infinity();
  float min_x = kInf, min_y = kInf, max_x = -kInf, max_y = -kInf;
  const float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  for (const auto& d : corners) {
    const float qx = cx + (h.at(0, 0) * d[0] + h.at(0, 1) * d[1] + h.at(0, 2) * 0.0f + h.at(0, 3));
    const float qy = cy + (h.at(1, 0) * d[0] + h.at(1, 1) * d[1] + h.at(1, 2) * 0.0f + h.at(1, 3));
    min_x = std::fmin(min_x, qx);
    min_y = std::fmin(min_y, qy);
    max_x = std::fmax(max_x, qx);
    max_y = std::fmax(max_y, qy);
  }
  const Box out{min_x, min_y, max_x, max_y};
  for (float v : out) {
    if (!std::isfinite(v)) return Box{0.0f, 0.0f, 0.0f, 0.0f};
  }
  return out;
}

std::optional<Mat4> invert_matrix(const Mat4& m) noexcept {
  // Cofactor expansion in f64: the determinant of a near-singular transform
  // loses too much in f32.
  double a[16];
  for (int i = 0; i < 16; ++i) a[i] = m.columns[static_cast<std::size_t>(i)];
  double inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
           a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
           a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
           a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
           a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
            a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
           a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
           a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
            a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
            a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
           a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
           a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
            a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
            a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  if (det == 0.0 || !std::isfinite(det)) return std::nullopt;
  Mat4 out;
  for (int i = 0; i < 16; ++i) {
    const double v = inv[i] / det;
    // Also keeps the narrowing below in range.
    if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()))) {
      return std::nullopt;
    }
    out.columns[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  return out;
}

}  // namespace quorble::core
