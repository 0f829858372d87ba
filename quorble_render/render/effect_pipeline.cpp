#include "render/effect_pipeline.h"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "core/base/numeric.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/path.h"
#include "render/pool.h"

namespace quorble::render {

namespace {

bool skipped_kind(core::EffectKind kind) {
  switch (kind) {
    case core::EffectKind::Blend:
    case core::EffectKind::Mask:
    case core::EffectKind::TextAnimator:
    case core::EffectKind::TextSelector:
      return true;
    default:
      return false;
  }
}

bool time_kind(core::EffectKind kind) {
  return kind == core::EffectKind::TimeRemap || kind == core::EffectKind::PosterizeTime ||
         kind == core::EffectKind::FreezeFrame;
}

std::uint32_t texels(float lo, float hi, std::uint32_t scale_percent) {
  const float logical = std::fmax(1.0f, std::ceil(std::fabs(hi - lo)));
  const float scaled = core::round_half_away(logical * float(scale_percent) / 100.0f);
  return std::max(core::saturating_cast<std::uint32_t>(scaled), 1u);
}

}  // namespace

std::optional<ProcessedLayerTexture> apply_effects(Renderer& renderer,
                                                   const core::Composition& composition,
                                                   gpu::CommandEncoder& encoder,
                                                   const ApplyEffectsRequest& request,
                                                   const EffectPassLookup& lookup) {
  const core::CompositionContext ctx(composition, request.time);
  std::vector<const core::Effect*> own_scope;
  std::span<const core::Effect* const> scope = request.scope;
  std::size_t offset = request.effect_offset;
  if (scope.empty()) {
    for (const auto& e : request.effects) own_scope.push_back(&e);
    scope = own_scope;
    offset = 0;
  }
  const std::uint64_t input_version = effect_cache_input_version(
      composition, request.layer, request.effects, request.base_version, request.time);
  const std::uint64_t hash =
      compute_effect_hash(composition, ctx, request.layer, request.effects, offset, scope,
                          input_version, request.time, request.inputs, request.global_transform);
  bool particle = false;
  for (const auto& e : request.effects) particle = particle || e.kind() == core::EffectKind::Particle;
  if (!particle) {
    if (auto hit = renderer.texture_cache.get_processed_texture(request.layer, hash))
      return ProcessedLayerTexture{hit->texture, hit->view, hash, hit->bounds};
  }

  Bounds bounds = request.input.bounds;
  auto first = renderer.expand_layer_to_padded_aabb(encoder, request.input, bounds);
  if (!first) return std::nullopt;
  std::vector<gpu::Texture> kept{first->texture};
  gpu::Texture current = first->texture;
  const bool unresolved_before = renderer.visual_input_unresolved;

  for (std::size_t i = 0; i < request.effects.size(); ++i) {
    const core::Effect& effect = request.effects[i];
    const std::size_t p = i + offset;
    if (skipped_kind(effect.kind()) || time_kind(effect.kind())) continue;
    core::Effect copy = effect;
    const auto prefix = core::processing_effect_property_scope(ctx, request.layer, scope, p);
    copy.evaluate_all(ctx, request.layer,
                      prefix ? std::optional<std::string_view>(*prefix) : std::nullopt, request.time);
    if (!copy.is_enabled().base()) continue;
    copy.update(request.time);
    if (copy.is_visual_noop()) continue;
    const EffectPass* pass = lookup ? lookup(copy.static_data().type_name) : nullptr;
    if (!pass) {
      std::string names;
      for (const auto* e : scope) names += (names.empty() ? "" : ",") + std::string(e->static_data().type_name);
      renderer.mark_visual_input_unresolved(fmt::format(
          "effect handler missing: composition={}, entity={}, effect={}, index={}, stack=[{}]",
          composition.id, request.layer.to_string(), copy.static_data().type_name, p, names));
      continue;
    }
    // Grow the working texture, snapped to a grid of whole output texels,
    // when the effect draws past the current bounds.
    if (pass->allocation_output_aabb) {
      const Bounds a = pass->allocation_output_aabb(copy, bounds, request.time);
      if (a[0] < bounds[0] - 0.5f || a[1] < bounds[1] - 0.5f || a[2] > bounds[2] + 0.5f ||
          a[3] > bounds[3] + 0.5f) {
        const float scale = std::fmax(float(std::max(renderer.preview_scale_percent, 1u)) / 100.0f, 1.1920929e-7f);
        const float g = (copy.kind() == core::EffectKind::Glow ? 8.0f : 1.0f) / scale;
        const Bounds snapped{std::floor(a[0] / g) * g, std::floor(a[1] / g) * g, std::ceil(a[2] / g) * g,
                             std::ceil(a[3] / g) * g};
        auto current_view = current.create_view();
        if (!current_view) continue;
        auto grown = renderer.expand_layer_to_padded_aabb(encoder, {current, *current_view, bounds}, snapped);
        if (grown && ((snapped[2] - snapped[0]) > (bounds[2] - bounds[0]) + 0.5f ||
                      (snapped[3] - snapped[1]) > (bounds[3] - bounds[1]) + 0.5f)) {
          kept.push_back(grown->texture);
          current = grown->texture;
          bounds = snapped;
        }
      }
    }
    auto input_view = current.create_view();
    if (!input_view) continue;
    const auto [ow, oh] = fit_texture_size(texels(bounds[0], bounds[2], renderer.preview_scale_percent),
                                           texels(bounds[1], bounds[3], renderer.preview_scale_percent),
                                           renderer.context->max_texture_dimension_2d());
    EffectContext ectx;
    ectx.device = &renderer.context->device;
    ectx.queue = &renderer.context->queue;
    ectx.encoder = &encoder;
    ectx.pool = &renderer.pool;
    ectx.input = *input_view;
    ectx.sampler = renderer.resources.pipelines.effect_sampler;
    ectx.logical_width = std::max(1u, core::saturating_cast<std::uint32_t>(std::ceil(std::fabs(bounds[2] - bounds[0]))));
    ectx.logical_height = std::max(1u, core::saturating_cast<std::uint32_t>(std::ceil(std::fabs(bounds[3] - bounds[1]))));
    ectx.output_width = ow;
    ectx.output_height = oh;
    ectx.sample_count = renderer.sample_count;
    ectx.time = request.time;
    ++renderer.frame_counters.effect_apply_calls;
    if (auto out = pass->apply(ectx, copy)) {
      kept.push_back(*out);
      current = *out;
    }
  }
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) renderer.pool.return_texture(std::move(kept[i]));
  auto view = current.create_view();
  if (!view) return std::nullopt;
  // Pictures made while an input of the frame was missing are drawn but
  // never cached.
  if (!particle && !renderer.visual_input_unresolved && !unresolved_before)
    renderer.texture_cache.insert_processed_texture(request.layer, hash, current, *view, bounds);
  return ProcessedLayerTexture{current, *view, hash, bounds};
}

}  // namespace quorble::render

namespace quorble::render {

gpu::Result<LayerContentResult> render_layer_content(Renderer& renderer,
                                                     const core::Composition& composition,
                                                     gpu::CommandEncoder& encoder,
                                                     const LayerContentRequest& request,
                                                     const EffectPassLookup& lookup) {
  const core::CompositionContext ctx(composition, request.time);
  const std::uint64_t version = composition.compute_layer_content_version_hash_ctx(ctx, request.layer, request.time);
  if (!request.data) {
    auto texture = renderer.context->device.create_texture(
        {.label = "Transparent Layer Fallback",
         .size = {1, 1, 1},
         .format = gpu::TextureFormat::Rgba8Unorm,
         .usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding |
                  gpu::TextureUsage::RenderAttachment});
    if (!texture) return tl::make_unexpected(texture.error());
    auto view = texture->create_view();
    if (!view) return tl::make_unexpected(view.error());
    gpu::RenderPassColorAttachment a{*view};
    auto pass = encoder.begin_render_pass({"Transparent Layer Fallback Clear", {a}});
    if (!pass) return tl::make_unexpected(pass.error());
    pass->end();
    ++renderer.frame_counters.render_passes;
    return LayerContentResult{*texture, *view, version, Bounds{0, 0, 0, 0}};
  }
  LayerTexture content;
  if (auto hit = renderer.texture_cache.get_content_texture(request.layer, version)) {
    content = {hit->texture, hit->view, hit->bounds};
  } else {
    auto drawn = renderer.render_layer_to_texture(encoder, *request.data, request.image);
    if (!drawn) return tl::make_unexpected(drawn.error());
    content = *drawn;
    // A picture drawn with a missing input is shown but not kept.
    if (!renderer.visual_input_unresolved)
      renderer.texture_cache.insert_content_texture(request.layer, version, content.texture, content.view,
                                                    content.bounds);
  }
  if (!request.effects.empty()) {
    ApplyEffectsRequest apply;
    apply.layer = request.layer;
    apply.effects = request.effects;
    apply.base_version = version;
    apply.time = request.time;
    apply.global_transform = request.global_transform;
    apply.input = content;
    apply.inputs = request.inputs;
    if (auto processed = apply_effects(renderer, composition, encoder, apply, lookup))
      return LayerContentResult{processed->texture, processed->view, processed->effect_hash, processed->bounds};
  }
  return LayerContentResult{content.texture, content.view, version, content.bounds};
}

}  // namespace quorble::render
