#pragma once

// The solid, image and video preparations read the composition's own size,
// the project's asset registry and a layer's start time through the
// PrepareHooks they are given.
//
// The *_with functions take those inputs explicitly; they are what the
// per-kind entry points of content_prepare.h run.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/types/entity.h"
#include "render/prepare/prepare_context.h"
#include "render/prepare/render_data.h"

namespace quorble::core {
class Content;
class ProjectAssetManager;
struct ProjectAsset;
struct SolidContent;
struct ImageContent;
struct VideoContent;
}  // namespace quorble::core

namespace quorble::render {


// A quad of the composition's size (W x H) painted with fill_color at the
// frame time, gradient points spanning the quad; always a result.
RenderData prepare_solid_with(const core::SolidContent& content, const PrepareContext& ctx,
                              core::EntityId entity, const Mat4& projection,
                              std::uint32_t composition_width, std::uint32_t composition_height);

// The asset an image or video layer names, when it can be drawn: a valid
// id, registered, its source usable (a missing proxy is fine) and with a
// file path.
std::optional<core::ProjectAsset> resolve_media_asset(std::string_view asset_id,
                                                      const core::ProjectAssetManager& registry);

// Why a content gave nothing to draw, as an unresolved-input message; none
// for the kinds that never draw (audio, adjustment, null). An image or video
// naming a known asset whose source cannot be used says so with the
// source's state ("media.source_missing: asset_id=4, asset_version=1");
// anything else is "prepare pass failed: composition=.., entity=..,
// content=Image".
std::optional<std::string> prepare_failure_message(const core::Content& content,
                                                   std::uint32_t composition_id,
                                                   core::EntityId layer,
                                                   const core::ProjectAssetManager* registry);

// One textured quad of width x height centred on the origin, drawn with
// the default instance, sampling `texture_key`; the layer's transform at
// the frame time.
RenderData media_quad_data(const PrepareContext& ctx, core::EntityId entity,
                           const Mat4& projection, float width, float height,
                           std::string texture_key);

std::optional<RenderData> prepare_image_with(const core::ImageContent& content,
                                             const PrepareContext& ctx, core::EntityId entity,
                                             const Mat4& projection,
                                             const core::ProjectAssetManager& registry);

std::optional<RenderData> prepare_video_with(const core::VideoContent& content,
                                             const PrepareContext& ctx, core::EntityId entity,
                                             const Mat4& projection,
                                             const core::ProjectAssetManager& registry,
                                             double layer_start);

}  // namespace quorble::render
