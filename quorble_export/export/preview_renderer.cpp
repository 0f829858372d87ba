#include "export/preview_renderer.h"

#include <fmt/format.h>

#include <algorithm>

#include "render/renderer.h"

namespace quorble::export_ {

namespace {

void clear_caches(core::Project& project) {
  for (auto& [id, composition] : project.compositions) {
    composition.evaluator.clear_cache();
    composition.clear_render_caches();
  }
}

void apply_render_settings(HeadlessExportContext& context, std::uint32_t render_width, std::uint32_t render_height,
                           std::uint32_t quality) {
  context.render_quality = std::clamp(quality, 25u, 100u);
  context.render_width = std::max(render_width, 1u);
  context.render_height = std::max(render_height, 1u);
}

tl::expected<void, ExportError> ensure_size(render::Renderer& renderer, std::uint32_t width, std::uint32_t height) {
  const auto& target = renderer.resources.composition;
  if (target && target->width == width && target->height == height) return {};
  if (auto ok = renderer.set_composition_size(width, height); !ok) return tl::unexpected(ExportError(ok.error()));
  return {};
}

}  // namespace

tl::expected<BackgroundPreviewRenderer, ExportError> BackgroundPreviewRenderer::create(
    core::Project project, std::uint32_t composition_id, std::uint32_t render_width, std::uint32_t render_height,
    std::uint32_t composition_width, std::uint32_t composition_height, std::uint32_t quality_percent) {
  clear_caches(project);
  BackgroundPreviewRenderer out;
  out.project_ = std::make_unique<core::Project>(std::move(project));
  auto context = initialize_headless_renderer(*out.project_, composition_id, composition_width, composition_height);
  if (!context) return tl::unexpected(std::move(context.error()));
  auto composition = require_composition(*out.project_, composition_id);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  context->renderer->update_config((*composition)->config);
  apply_render_settings(*context, render_width, render_height, quality_percent);
  if (auto ok = ensure_size(*context->renderer, composition_width, composition_height); !ok)
    return tl::unexpected(std::move(ok.error()));
  out.context_ = std::make_unique<HeadlessExportContext>(std::move(*context));
  out.context_->logical_width = std::max(composition_width, 1u);
  out.context_->logical_height = std::max(composition_height, 1u);
  out.composition_width_ = composition_width;
  out.composition_height_ = composition_height;
  out.composition_id_ = composition_id;
  return out;
}

tl::expected<void, ExportError> BackgroundPreviewRenderer::replace_project(
    core::Project project, std::uint32_t composition_id, std::uint32_t render_width, std::uint32_t render_height,
    std::uint32_t composition_width, std::uint32_t composition_height, std::uint32_t quality_percent) {
  const auto* composition = project.composition_mut(composition_id);
  if (!composition) return tl::unexpected(ExportError(fmt::format("composition {} not found", composition_id)));
  const core::CompositionConfig config = composition->config;
  // The revision comes first so that a failure leaves the old project and
  // its settings fully in place.
  auto revision = project_content_revision(project);
  if (!revision) return tl::unexpected(std::move(revision.error()));
  if (project.assets) project.assets->refresh_runtime_availability_all();
  clear_caches(project);
  auto& renderer = *context_->renderer;
  renderer.clear_runtime_caches_preserve_preview_disk();
  context_->systems = new_headless_system_manager();
  renderer.update_config(config);
  apply_render_settings(*context_, render_width, render_height, quality_percent);
  if (auto ok = ensure_size(renderer, composition_width, composition_height); !ok) return ok;
  context_->logical_width = std::max(composition_width, 1u);
  context_->logical_height = std::max(composition_height, 1u);
  context_->content_revision = *revision;
  *project_ = std::move(project);
  composition_id_ = composition_id;
  composition_width_ = composition_width;
  composition_height_ = composition_height;
  return {};
}

tl::expected<std::optional<render::RgbaImage>, ExportError> BackgroundPreviewRenderer::render_rgba(std::uint32_t frame,
                                                                                                    double time) {
  auto composition = require_composition(*project_, composition_id_);
  if (!composition) return tl::unexpected(std::move(composition.error()));
  const double frame_duration = 1.0 / double(std::max((*composition)->config.frame_rate, 1u));
  auto image = render_headless_frame(*project_, composition_id_, *context_, frame, false, kOpaqueBlack, true, time,
                                     frame_duration);
  if (!image) return tl::unexpected(std::move(image.error()));
  // The picture comes back at the render size (the preview size), which is
  // smaller than the composition's when the preview is scaled down.
  const std::uint32_t width = context_->render_width;
  const std::uint32_t height = context_->render_height;
  if (image->width != width || image->height != height)
    return tl::unexpected(ExportError(fmt::format("background preview size mismatch: expected ({}, {}), got ({}, {})",
                                                  width, height, image->width, image->height)));
  bool visible = false;
  for (std::size_t i = 3; i < image->pixels.size() && !visible; i += 4) visible = image->pixels[i] != 0;
  if (!visible) return std::optional<render::RgbaImage>{};
  return std::optional<render::RgbaImage>(std::move(*image));
}

}  // namespace quorble::export_
