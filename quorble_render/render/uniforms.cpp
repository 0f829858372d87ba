#include "render/uniforms.h"

#include <cmath>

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

core::Mat4 orthographic_frame_projection(float width, float height) {
  core::Mat4 m;
  m.columns = {2.0f / width, 0.0f, 0.0f,     0.0f,  //
               0.0f, 2.0f / height, 0.0f,    0.0f,  //
               0.0f, 0.0f, -0.00005f,        0.0f,  //
               0.0f, 0.0f, 0.5f,             1.0f};
  return m;
}

}  // namespace quorble::render
