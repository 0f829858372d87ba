// Shape layers: the parametric shape resolved at the frame time, its meshes
// from the geometry cache, painted with the evaluated fill and stroke.

#include "core/components/content/shape.h"

#include "core/property/eval_at.h"
#include "render/impls/content_prepare.h"
#include "render/impls/drawn_prepare.h"

namespace quorble::render {

std::optional<RenderData> prepare_shape(const core::ShapeContent& content,
                                        const PrepareContext& ctx, core::EntityId entity,
                                        const Mat4& projection) {
  if (ctx.hooks == nullptr || ctx.render_cache == nullptr || ctx.geometry == nullptr) {
    return std::nullopt;
  }
  const double t = ctx.time;
  const core::EvaluationContext& ectx = ctx.hooks->evaluation_context();
  RenderData data;

  const Bounds local = ctx.hooks->layer_local_bounds(entity, t);
  const core::Shape shape = content.resolve_render_shape(ectx, entity, t);
  const CachedGeometry meshes = cached_tessellation(shape, *ctx.render_cache, *ctx.geometry);

  PaintedBatch fill;
  fill.paint = core::evaluate_only(content.fill_color, ectx, entity, "fill_color", t);
  fill.line = gradient_line(fill.paint, local);
  fill.draw = visibility_alpha(fill.paint) > 0.0f;

  PaintedBatch stroke;
  stroke.paint = core::evaluate_only(content.stroke_color, ectx, entity, "stroke_color", t);
  stroke.line = gradient_line(stroke.paint, local);
  stroke.draw = visibility_alpha(stroke.paint) > 0.0f && shape.stroke_width > 0.0f;

  const bool stroke_over_fill =
      core::evaluate_only(content.stroke_over_fill, ectx, entity, "stroke_over_fill", t);
  append_fill_and_stroke(data, meshes, fill, stroke, stroke_over_fill, projection);
  data.transform = ctx.hooks->global_transform_at(entity, t);
  return data;
}

}  // namespace quorble::render
