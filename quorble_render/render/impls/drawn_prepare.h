#pragma once

// Steps shared by the preparations of tessellated contents (shape and path
// layers): the cached tessellation of a resolved shape, a paint's gradient
// line over the layer bounds, a paint's visibility alpha, and the fill and
// stroke batches in their drawing order.

#include <cstdint>

#include "core/types/color.h"
#include "render/prepare/prepare_context.h"
#include "render/prepare/render_cache.h"
#include "render/prepare/render_data.h"

namespace quorble::core {
struct Shape;
}

namespace quorble::render {

// The fill and stroke meshes of `shape`: from the render cache under the
// shape's geometry hash, else tessellated (the shape's own outline) and
// stored. Colours are not part of the hash, so paint changes reuse meshes.
CachedGeometry cached_tessellation(const core::Shape& shape, RenderCache& cache,
                                   geometry::GeometryTessellator& tessellator);

struct GradientLine {
  float start_x = 0.0f;
  float start_y = 0.0f;
  float end_x = 0.0f;
  float end_y = 0.0f;
};

// The gradient line of a paint over the layer's local bounds, from its
// centre, angle (degrees) and length (percent of the bounds' extent along
// the angle): a radial paint runs from the centre a full length out, any
// other style is centred on the centre. A negative or NaN length gives a
// zero-length line; empty bounds still give a finite extent.
GradientLine gradient_line(const core::ColorValue& paint, const Bounds& local_bounds);

// The alpha that decides whether a paint draws at all: the solid colour's
// for a solid paint, the gradient start's otherwise (other stops are not
// consulted).
float visibility_alpha(const core::ColorValue& paint);

struct PaintedBatch {
  bool draw = false;
  core::ColorValue paint;
  GradientLine line;
};

// Appends the fill and stroke batches that draw (fill first when the stroke
// goes over it), each with its paint at opacity 1 over `projection`, then
// sets `aabb` from the vertices.
void append_fill_and_stroke(RenderData& data, const CachedGeometry& meshes,
                            const PaintedBatch& fill, const PaintedBatch& stroke,
                            bool stroke_over_fill, const Mat4& projection);

}  // namespace quorble::render
