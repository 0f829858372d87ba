#pragma once

// Byte layouts handed to the GPU for compositing, and the functions that fill
// them. The shaders of render/shaders read these records as std140 uniform
// blocks or vertex attributes, so sizes and member order are fixed.

#include <array>
#include <cstdint>
#include <optional>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/color.h"

namespace quorble::render {

// One corner of a composite quad (the composite vertex layout).
struct CompositeVertex {
  std::array<float, 4> clip_position{};
  std::array<float, 2> uv{};
  float opacity = 1.0f;
  std::uint32_t edge_aa_enabled = 0;

  friend bool operator==(const CompositeVertex&, const CompositeVertex&) = default;
};
static_assert(sizeof(CompositeVertex) == 32);

using CompositeQuad = std::array<CompositeVertex, 6>;
inline constexpr std::uint64_t kQuadBytes = sizeof(CompositeQuad);  // 192

struct CompositeUniforms {
  float opacity = 1.0f;
  std::uint32_t pad[3]{};
};
static_assert(sizeof(CompositeUniforms) == 16);

struct BlendUniforms {
  std::uint32_t blend_mode = 0;
  float opacity = 1.0f;
  std::uint32_t edge_aa_enabled = 0;
  std::uint32_t pad = 0;
};
static_assert(sizeof(BlendUniforms) == 16);

struct MaskBlendUniforms {
  std::uint32_t blend_mode = 0;
  float opacity = 1.0f;
  std::uint32_t mask_mode = 0;
  std::uint32_t edge_aa_enabled = 0;
};
static_assert(sizeof(MaskBlendUniforms) == 16);

struct AdjustmentBlendUniforms {
  float opacity = 1.0f;
  std::uint32_t region_mode = 0;
  std::array<float, 2> logical_size{};
  std::array<float, 12> inverse_plane{};  // three columns of four
  std::array<float, 12> mask_inverse{};
  std::array<float, 4> mask_bounds{};
  std::uint32_t mask_mode = 0;  // 0 none, 1 alpha, 2 luminance, 3 inverse alpha, 4 inverse luminance
  std::uint32_t preserve_original = 0;
  std::array<std::uint32_t, 2> padding{};
};
static_assert(sizeof(AdjustmentBlendUniforms) == 144);

// The gradient block gradient-drawing effects embed in their uniforms.
struct GradientStopUniforms {
  std::array<std::array<float, 4>, 20> stop_colors{};  // straight alpha, not clamped
  std::array<float, 20> stop_positions{};
  std::uint32_t stop_count = 2;
  float blend = 0.0f;  // transition smoothness 0..1
};
static_assert(sizeof(GradientStopUniforms) == 408);

GradientStopUniforms gradient_stop_uniforms(const core::ColorValue& value);

// The quad over `bounds` (min x, min y, max x, max y in layer pixels, y up)
// mapped through projection x model. Texture row v = 0 lies at the maximum
// y. Edge anti-aliasing is 0; callers set it.
CompositeQuad compute_composite_vertices_with_projection(const std::array<float, 4>& bounds,
                                                         const core::Mat4& model,
                                                         const core::Mat4& projection,
                                                         float opacity);

// True when every coordinate of the quad is finite: a quad of a transform
// that cannot be inverted or that overflowed is not drawn at all.
bool quad_is_finite(const CompositeQuad& quad);

// The pixels of a (width x height) target that the quad covers where the
// blend and mask vertex stages place it (clip x and y, w taken as 1), grown
// by `pad` pixels on every side for the filter's reach and clipped to the
// target: (left, top, width, height), top row first. Nothing when the quad
// lies off the target; the whole target when a corner is not finite.
std::optional<std::array<std::uint32_t, 4>> quad_pixel_region(const CompositeQuad& quad,
                                                              std::uint32_t width,
                                                              std::uint32_t height,
                                                              std::uint32_t pad);

// The orthographic projection of a (width x height) frame centred on the
// origin, y up, depth range +-10000.
core::Mat4 orthographic_frame_projection(float width, float height);

}  // namespace quorble::render
