#pragma once

// The selection overlay's geometry: a visual layer's box is placed from
// the renderer's measured bounds record (peak, min x, min y, max x, max y
// in texels) without reading it back. This is the vertex arithmetic the
// overlay's shader performs, one edge or corner marker per instance, kept
// here as the reference the GPU pass is checked against.

#include <array>
#include <cstdint>
#include <optional>

#include "core/components/effect/impls/transform_matrix.h"

namespace quorble::ui::viewport::selection_overlay {

// The 160-byte uniform block, field by field.
struct Uniforms {
  core::Mat4 transform = core::Mat4::identity();
  // Layer-local min x, min y, max x, max y the texture covers.
  std::array<float, 4> texture_aabb{};
  // The composition image on screen: min x, min y, width, height (points).
  std::array<float, 4> image{};
  // 0, 0, screen width, screen height (points).
  std::array<float, 4> viewport{};
  // Composition width, height, 3-D flag, pixels per point.
  std::array<float, 4> settings{};
  // Texture width, height, sRGB target flag, 0.
  std::array<float, 4> texture{};
  std::array<float, 4> color{};

  // Column-major, as uploaded.
  std::array<float, 40> packed() const;
};

// The measured record as the shader reads it; `peak` is an f32's bits.
struct BoundsRecord {
  std::uint32_t peak = 0;
  std::uint32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

using ScreenQuad = std::array<std::array<float, 2>, 4>;

// The box's four screen corners (points), corner 0 at (min x, max y) then
// round; none when nothing is drawn (peak 0, empty extent, zero area).
std::optional<ScreenQuad> box_corners(const Uniforms& u, const BoundsRecord& b);

// Vertex `vertex` (0..5) of instance `instance` (0..3 edges, 4..7 corner
// markers) in clip space; (2, 2, 0, 1), off screen, when nothing is drawn.
std::array<float, 4> vertex_position(const Uniforms& u, const BoundsRecord& b, std::uint32_t instance,
                                     std::uint32_t vertex);

}  // namespace quorble::ui::viewport::selection_overlay
