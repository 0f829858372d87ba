#include "render/impls/drawn_prepare.h"

#include <cmath>

#include "core/types/shape.h"
#include "render/geometry/geometry_generator.h"

namespace quorble::render {

namespace {

// 2^-23: the smallest extent a gradient is spread over, so bounds of zero
// width never divide the paint by zero.
constexpr float kDrawnPrepareMinExtent = 1.1920929e-7f;
constexpr float kDegToRad = 0.017453292f;

}  // namespace

CachedGeometry cached_tessellation(const core::Shape& shape, RenderCache& cache,
                                   geometry::GeometryTessellator& tessellator) {
  const std::uint64_t key = shape.compute_geometry_hash();
  if (auto hit = cache.get_geometry(key)) return std::move(*hit);
  CachedGeometry meshes = tessellator.tessellate(shape, nullptr);
  cache.insert_geometry(key, meshes);
  return meshes;
}

GradientLine gradient_line(const core::ColorValue& paint, const Bounds& b) {
  // fmax: a NaN size counts as the minimum.
  const float w = std::fmax(std::fabs(b[2] - b[0]), kDrawnPrepareMinExtent);
  const float h = std::fmax(std::fabs(b[3] - b[1]), kDrawnPrepareMinExtent);
  const float theta = paint.gradient_angle * kDegToRad;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float extent = std::fmax(std::fabs(c) * w + std::fabs(s) * h, kDrawnPrepareMinExtent);
  const float length = std::fmax(paint.gradient_length, 0.0f);  // NaN counts as 0
  const float d = length * extent / 100.0f;
  const float dx = c * d;
  const float dy = s * d;
  const core::Vec2 centre = paint.gradient_center;
  if (paint.style == core::ColorStyle::Radial) {
    return {centre.x, centre.y, centre.x + dx, centre.y + dy};
  }
  return {centre.x - dx / 2.0f, centre.y - dy / 2.0f, centre.x + dx / 2.0f, centre.y + dy / 2.0f};
}

float visibility_alpha(const core::ColorValue& paint) {
  return paint.style == core::ColorStyle::Solid ? paint.solid.a : paint.gradient_start.a;
}

void append_fill_and_stroke(RenderData& data, const CachedGeometry& meshes,
                            const PaintedBatch& fill, const PaintedBatch& stroke,
                            bool stroke_over_fill, const Mat4& projection) {
  const auto add = [&](const PaintedBatch& batch, const std::vector<Vertex>& vertices,
                       const std::vector<std::uint32_t>& indices) {
    if (!batch.draw || vertices.empty()) return;
    const GradientLine& l = batch.line;
    append_batch(data, vertices, indices,
                 InstanceRaw::with_color_value(projection, batch.paint, 1.0f, l.start_x,
                                               l.start_y, l.end_x, l.end_y));
  };
  if (stroke_over_fill) {
    add(fill, meshes.fill_vertices, meshes.fill_indices);
    add(stroke, meshes.stroke_vertices, meshes.stroke_indices);
  } else {
    add(stroke, meshes.stroke_vertices, meshes.stroke_indices);
    add(fill, meshes.fill_vertices, meshes.fill_indices);
  }
  data.aabb = vertex_bounds(data.vertices);
}

}  // namespace quorble::render
