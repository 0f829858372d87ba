#pragma once

// The elementary matrices a layer's placement and a camera are built from,
// and the layer matrix itself from already evaluated values. Angles are in
// radians; sine and cosine are taken in f32 so that every caller builds the
// same bits as the GPU pass.

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/vec.h"

namespace quorble::core {

[[nodiscard]] Mat4 translation_matrix(float x, float y, float z) noexcept;
// Right-handed: Rz turns +x towards +y, Ry +z towards +x, Rx +y towards +z.
[[nodiscard]] Mat4 rotation_x_matrix(float radians) noexcept;
[[nodiscard]] Mat4 rotation_y_matrix(float radians) noexcept;
[[nodiscard]] Mat4 rotation_z_matrix(float radians) noexcept;
[[nodiscard]] Mat4 scale_matrix(const Vec3& scale) noexcept;

// T(position) * Rz * Ry * Rx * S(scale) * T(-anchor_x, -anchor_y, 0),
// multiplied from left to right; the anchor's z is never part of the
// placement (a layer is flat).
[[nodiscard]] Mat4 compose_layer_matrix(const Vec3& position, const Vec3& rotation_radians,
                                        const Vec3& scale, float anchor_x,
                                        float anchor_y) noexcept;

}  // namespace quorble::core
