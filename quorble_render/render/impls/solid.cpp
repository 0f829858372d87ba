// Solid layers: one untextured quad of the composition's size painted with
// the layer's colour value.

#include <cmath>

#include "core/components/content/solid.h"
#include "core/evaluation_context.h"
#include "core/property/eval_at.h"
#include "render/impls/content_prepare.h"
#include "render/impls/media_prepare.h"

namespace quorble::render {

namespace {

struct GradientPoints {
  float start_x, start_y, end_x, end_y;
};

// The paint's length is a percentage of the quad's extent along the
// gradient direction; the radius plays no part here.
GradientPoints solid_gradient_points(const core::ColorValue& paint, float w, float h) {
  const float theta = paint.gradient_angle * 0.017453292f;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float extent = std::fmax(w * std::fabs(c) + h * std::fabs(s), 1.1920929e-7f);
  // fmax: a NaN length counts as 0.
  const float distance = std::fmax(paint.gradient_length, 0.0f) * extent / 100.0f;
  const float cx = paint.gradient_center.x;
  const float cy = paint.gradient_center.y;
  if (paint.style == core::ColorStyle::Radial)
    return {cx, cy, cx + distance * c, cy + distance * s};
  const float half = distance / 2.0f;
  return {cx - half * c, cy - half * s, cx + half * c, cy + half * s};
}

}  // namespace

RenderData prepare_solid_with(const core::SolidContent& content, const PrepareContext& ctx,
                              core::EntityId entity, const Mat4& projection,
                              std::uint32_t composition_width, std::uint32_t composition_height) {
  const float w = static_cast<float>(composition_width);
  const float h = static_cast<float>(composition_height);
  RenderData data;
  data.vertices = {
      Vertex{{-w / 2.0f, -h / 2.0f, 0.0f}, {0.0f, 0.0f}},
      Vertex{{w / 2.0f, -h / 2.0f, 0.0f}, {1.0f, 0.0f}},
      Vertex{{w / 2.0f, h / 2.0f, 0.0f}, {1.0f, 1.0f}},
      Vertex{{-w / 2.0f, h / 2.0f, 0.0f}, {0.0f, 1.0f}},
  };
  data.indices = {0, 1, 2, 0, 2, 3};

  const core::ColorValue paint =
      ctx.hooks ? core::evaluate_only(content.fill_color, ctx.hooks->evaluation_context(), entity,
                                      "Content.fill_color", ctx.time)
                : content.fill_color.evaluate(ctx.time);
  const GradientPoints g = solid_gradient_points(paint, w, h);
  data.instances.push_back(
      InstanceRaw::with_color_value(projection, paint, 1.0f, g.start_x, g.start_y, g.end_x, g.end_y));
  data.draws = {{0u, 6u}};
  data.aabb = {-w / 2.0f, -h / 2.0f, w / 2.0f, h / 2.0f};
  if (ctx.hooks) data.transform = ctx.hooks->global_transform_at(entity, ctx.time);
  return data;
}

std::optional<RenderData> prepare_solid(const core::SolidContent& content,
                                        const PrepareContext& ctx, core::EntityId entity,
                                        const Mat4& projection) {
  // The stored solid_width and solid_height never size the quad.
  std::array<std::uint32_t, 2> size{ctx.render_width, ctx.render_height};
  if (ctx.hooks) size = ctx.hooks->composition_size().value_or(size);
  return prepare_solid_with(content, ctx, entity, projection, size[0], size[1]);
}

}  // namespace quorble::render
