// Precomposition layers: the nested composition itself is drawn by the
// render graph; the content prepares only a translucent placeholder frame
// of the layer's size, fill first, then the stroke over it.

#include "core/components/content/precomposition.h"
#include "core/types/shape.h"
#include "core/types/shape_type.h"
#include "render/geometry/geometry_generator.h"
#include "render/impls/content_prepare.h"

namespace quorble::render {

std::optional<RenderData> prepare_precomposition(const core::PrecompositionContent& content,
                                                 const PrepareContext& ctx, core::EntityId entity,
                                                 const Mat4& projection) {
  core::Shape frame;
  frame.shape_type = core::ShapeType{core::ShapeType::Rect{}};
  // The base values the prepare pass froze at the frame time.
  frame.width = content.width.base();
  frame.height = content.height.base();
  frame.fill_color = core::Color{0.3f, 0.3f, 0.3f, 0.5f};
  frame.stroke_color = core::Color{0.8f, 0.5f, 0.2f, 1.0f};
  frame.stroke_width = 2.0f;
  frame.trim_start = 0.0f;
  frame.trim_end = 1.0f;
  frame.stroke_gap_length = 10.0f;
  frame.stroke_line_cap = core::StrokeLineCap::Round;
  frame.stroke_line_join = core::StrokeLineJoin::Round;
  frame.stroke_over_fill = true;

  RenderData data;
  if (ctx.geometry) {
    const geometry::TessellationResult mesh = ctx.geometry->tessellate(frame, nullptr);
    if (!mesh.fill_vertices.empty())
      append_batch(data, mesh.fill_vertices, mesh.fill_indices,
                   InstanceRaw::solid(projection, frame.fill_color, 1.0f));
    if (!mesh.stroke_vertices.empty())
      append_batch(data, mesh.stroke_vertices, mesh.stroke_indices,
                   InstanceRaw::solid(projection, frame.stroke_color, 1.0f));
  }
  if (ctx.hooks) data.transform = ctx.hooks->global_transform_at(entity, ctx.time);
  data.aabb = vertex_bounds(data.vertices);
  return data;
}

}  // namespace quorble::render
