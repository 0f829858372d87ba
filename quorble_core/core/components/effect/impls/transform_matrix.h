#pragma once

// The layer transform as geometry: its 4x4 matrix at a time and where an
// axis-aligned box lands under it. Both read keyframes and base values only
// (no expressions, no frame snapping); a caller that wants expression
// results freezes the fields first (evaluate_fields_with_prefix), as the
// renderer does before drawing.

#include <array>
#include <optional>

namespace quorble::core {

struct TransformEffect;

// 4x4 f32 acting on column vectors (p' = M * p), stored column by column
// (x, y, z and w columns), the order in which the GPU pass uploads it.
struct Mat4 {
  std::array<float, 16> columns{};

  static constexpr Mat4 identity() noexcept {
    Mat4 m;
    m.columns[0] = m.columns[5] = m.columns[10] = m.columns[15] = 1.0f;
    return m;
  }
  [[nodiscard]] constexpr float at(int row, int column) const noexcept {
    return columns[static_cast<std::size_t>(column * 4 + row)];
  }
  constexpr float& at(int row, int column) noexcept {
    return columns[static_cast<std::size_t>(column * 4 + row)];
  }

  friend bool operator==(const Mat4&, const Mat4&) = default;
};

[[nodiscard]] Mat4 operator*(const Mat4& a, const Mat4& b) noexcept;

// (x0, y0, x1, y1); either corner may come first.
using Box = std::array<float, 4>;

// T(position) * Rz * Ry * Rx * S(scale) * T(-anchor.x, -anchor.y, 0); angles
// in degrees, converted with the f32 0.017453292.
[[nodiscard]] Mat4 evaluate_matrix(const TransformEffect& t, double time);

// The bounds (min x, min y, max x, max y) of the box transformed about its
// own centre, in the boxes' y-down frame. A box whose result would not be
// finite (an overflowing scale, a box of NaN corners) gives (0, 0, 0, 0):
// there is nothing to draw, and an infinity must not size a texture.
[[nodiscard]] Box evaluate_transformed_aabb(const TransformEffect& t, const Box& box,
                                            double time);

// The inverse, or nothing when the matrix is singular (a zero scale) or the
// inverse would not be finite. A transform without an inverse draws nothing.
[[nodiscard]] std::optional<Mat4> invert_matrix(const Mat4& m) noexcept;

}  // namespace quorble::core
