#include "render/uniforms.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"

namespace quorble::render {

GradientStopUniforms gradient_stop_uniforms(const core::ColorValue& value) {
  const core::EffectiveGradientStops eff = value.effective_gradient_stops();
  GradientStopUniforms out;
  const std::uint32_t n = eff.count;
  for (std::uint32_t k = 0; k < 20; ++k) {
    const core::GradientStop& stop = eff.stops[k < n ? k : n - 1];
    out.stop_colors[k] = {stop.color.r, stop.color.g, stop.color.b, stop.color.a};
    out.stop_positions[k] = k < n ? stop.position : 1.0f;
  }
  out.stop_count = n;
  out.blend = std::fmin(std::fmax(value.gradient_radius, 0.0f), 100.0f) / 100.0f;
  return out;
}

CompositeQuad compute_composite_vertices_with_projection(const std::array<float, 4>& bounds,
                                                         const core::Mat4& model,
                                                         const core::Mat4& projection,
                                                         float opacity) {
  const core::Mat4 m = projection * model;
  auto corner = [&](float x, float y, float u, float v) {
    CompositeVertex out;
    for (int row = 0; row < 4; ++row)
      out.clip_position[static_cast<std::size_t>(row)] =
          m.at(row, 0) * x + m.at(row, 1) * y + m.at(row, 2) * 0.0f + m.at(row, 3);
    out.uv = {u, v};
    out.opacity = opacity;
    return out;
  };
  const float x0 = bounds[0], y0 = bounds[1], x1 = bounds[2], y1 = bounds[3];
  return {corner(x0, y1, 0.0f, 0.0f), corner(x0, y0, 0.0f, 1.0f), corner(x1, y1, 1.0f, 0.0f),
          corner(x1, y1, 1.0f, 0.0f), corner(x0, y0, 0.0f, 1.0f), corner(x1, y0, 1.0f, 1.0f)};
}

bool quad_is_finite(const CompositeQuad& quad) {
  for (const auto& v : quad) {
    for (float c : v.clip_position)
      if (!std::isfinite(c)) return false;
    if (!std::isfinite(v.opacity)) return false;
  }
  return true;
}

std::optional<std::array<std::uint32_t, 4>> quad_pixel_region(const CompositeQuad& quad,
                                                              std::uint32_t width,
                                                              std::uint32_t height,
                                                              std::uint32_t pad) {
  float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  for (const auto& v : quad) {
    // Clip space is y-up; texture rows run down from the top.
    const float px = (v.clip_position[0] + 1.0f) * 0.5f * float(width);
    const float py = (1.0f - v.clip_position[1]) * 0.5f * float(height);
    x0 = std::fmin(x0, px);
    x1 = std::fmax(x1, px);
    y0 = std::fmin(y0, py);
    y1 = std::fmax(y1, py);
  }
  // A non-finite corner leaves the whole target.
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)))
    return std::array<std::uint32_t, 4>{0, 0, width, height};
  const float p = float(pad);
  auto clamp_to = [](float v, std::uint32_t hi) {
    return std::min(core::saturating_cast<std::uint32_t>(std::fmax(v, 0.0f)), hi);
  };
  const std::uint32_t left = clamp_to(std::floor(x0 - p), width);
  const std::uint32_t right = clamp_to(std::ceil(x1 + p), width);
  const std::uint32_t top = clamp_to(std::floor(y0 - p), height);
  const std::uint32_t bottom = clamp_to(std::ceil(y1 + p), height);
  if (left >= right || top >= bottom) return std::nullopt;
  return std::array<std::uint32_t, 4>{left, top, right - left, bottom - top};
}

core::Mat4 orthographic_frame_projection(float width, float height) {
  core::Mat4 m;
  m.columns = {2.0f / width, 0.0f, 0.0f,     0.0f,  //
               0.0f, 2.0f / height, 0.0f,    0.0f,  //
               0.0f, 0.0f, -0.00005f,        0.0f,  //
               0.0f, 0.0f, 0.5f,             1.0f};
  return m;
}

}  // namespace quorble::render
