#pragma once

// Preparation of a layer's content for drawing: one function per content
// kind, and `prepare` over the closed set of kinds. The prepare pass calls
// `prepare` with the copy of the content evaluated at the frame time; an
// absent result means the layer draws nothing (always so for audio and
// null content).
//
// Each kind's function lives in render/impls/<kind>.cpp beside it.

#include <optional>

#include "core/types/entity.h"
#include "render/prepare/prepare_context.h"
#include "render/prepare/render_data.h"

namespace quorble::core {
class Content;
struct ShapeContent;
struct PathContent;
struct SolidContent;
struct TextContent;
struct ImageContent;
struct VideoContent;
struct ParticleContent;
struct PrecompositionContent;
}  // namespace quorble::core

namespace quorble::render {

std::optional<RenderData> prepare(const core::Content& content, const PrepareContext& ctx,
                                  core::EntityId entity, const Mat4& projection);

// ---- per kind ----------------------------------------------------------------------
// Up to two batches (fill, stroke) in the order stroke_over_fill asks for;
// always a result, unless the context lacks its hooks, render cache or
// tessellator.
std::optional<RenderData> prepare_shape(const core::ShapeContent& content,
                                        const PrepareContext& ctx, core::EntityId entity,
                                        const Mat4& projection);
std::optional<RenderData> prepare_path(const core::PathContent& content, const PrepareContext& ctx,
                                       core::EntityId entity, const Mat4& projection);
std::optional<RenderData> prepare_solid(const core::SolidContent& content,
                                        const PrepareContext& ctx, core::EntityId entity,
                                        const Mat4& projection);
std::optional<RenderData> prepare_text(const core::TextContent& content, const PrepareContext& ctx,
                                       core::EntityId entity, const Mat4& projection);
std::optional<RenderData> prepare_image(const core::ImageContent& content,
                                        const PrepareContext& ctx, core::EntityId entity,
                                        const Mat4& projection);
std::optional<RenderData> prepare_video(const core::VideoContent& content,
                                        const PrepareContext& ctx, core::EntityId entity,
                                        const Mat4& projection);
std::optional<RenderData> prepare_particle(const core::ParticleContent& content,
                                           const PrepareContext& ctx, core::EntityId entity,
                                           const Mat4& projection);
std::optional<RenderData> prepare_precomposition(const core::PrecompositionContent& content,
                                                 const PrepareContext& ctx, core::EntityId entity,
                                                 const Mat4& projection);
// The whole output: identity transform, bounds (-w/2, -h/2, w/2, h/2) of the
// render size, no batches. The adjustment's effect is drawn by the
// render-graph executor.
RenderData prepare_adjustment(const PrepareContext& ctx);

}  // namespace quorble::render
