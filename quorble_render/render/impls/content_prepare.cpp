#include "render/impls/content_prepare.h"

#include "core/components/content/content.h"

namespace quorble::render {

RenderData prepare_adjustment(const PrepareContext& ctx) {
  RenderData data;
  const float w = static_cast<float>(ctx.render_width);
  const float h = static_cast<float>(ctx.render_height);
  data.aabb = {-w / 2.0f, -h / 2.0f, w / 2.0f, h / 2.0f};
  return data;
}

std::optional<RenderData> prepare(const core::Content& content, const PrepareContext& ctx,
                                  core::EntityId entity, const Mat4& projection) {
  using core::ContentKind;
  switch (content.kind()) {
    case ContentKind::Shape:
      return prepare_shape(*content.get_if<core::ShapeContent>(), ctx, entity, projection);
    case ContentKind::Path:
      return prepare_path(*content.get_if<core::PathContent>(), ctx, entity, projection);
    case ContentKind::Solid:
      return prepare_solid(*content.get_if<core::SolidContent>(), ctx, entity, projection);
    case ContentKind::Image:
      return prepare_image(*content.get_if<core::ImageContent>(), ctx, entity, projection);
    case ContentKind::Video:
      return prepare_video(*content.get_if<core::VideoContent>(), ctx, entity, projection);
    case ContentKind::Particle:
      return prepare_particle(*content.get_if<core::ParticleContent>(), ctx, entity, projection);
    case ContentKind::Precomposition:
      return prepare_precomposition(*content.get_if<core::PrecompositionContent>(), ctx, entity,
                                    projection);
    case ContentKind::Adjustment:
      return prepare_adjustment(ctx);
    case ContentKind::Text:
      return prepare_text(*content.get_if<core::TextContent>(), ctx, entity, projection);
    // Nothing to draw, ever.
    case ContentKind::Audio:
    case ContentKind::Null:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quorble::render
