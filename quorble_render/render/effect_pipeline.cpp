#include "core/base/log_target.h"
#include "render/effect_pipeline.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/base/numeric.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "core/property/path.h"
#include "render/effect_statistics.h"
#include "render/passes/execute_graph.h"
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
    if (auto hit = renderer.render_cache.texture_cache.get_processed_texture(request.layer, hash)) {
      count_effect_cache_hit();
      return ProcessedLayerTexture{hit->texture, hit->view, hash, hit->bounds};
    }
  }
  (void)count_effect_cache_miss();

  Bounds bounds = request.input.bounds;
  auto first = renderer.expand_layer_to_padded_aabb(encoder, request.input, bounds);
  if (!first) return std::nullopt;
  // What the stack made (returned to the pool at the end, all but the
  // result) and whether each is ours to return: a picture from the texture
  // provider belongs to the texture cache or to another stack's result.
  std::vector<std::pair<gpu::Texture, bool>> kept{{first->texture, true}};
  gpu::Texture current = first->texture;
  const bool unresolved_before = renderer.visual_input_unresolved;
  const Bounds input_bounds = request.input.bounds;
  const double fps = double(composition.config.frame_rate);

  for (std::size_t i = 0; i < request.effects.size(); ++i) {
    const core::Effect& effect = request.effects[i];
    const std::size_t p = i + offset;
    if (skipped_kind(effect.kind())) continue;
    const bool timed = time_kind(effect.kind());
    if (timed && effect.is_enabled().base()) {
      // The layer at the remapped time through the effects before this one.
      const double remapped = effect.apply_time_remap(ctx, request.layer, request.time, fps);
      if (std::fabs(remapped - request.time) > 0.000001) {
        const TextureProvider provider =
            create_texture_provider(renderer, composition, request.layer, scope, request.inputs.temporal,
                                    request.time, p, lookup);
        if (auto got = provider(request.layer, remapped); got && got->view && got->texture) {
          bounds = got->bounds;
          current = got->texture;
          kept.emplace_back(got->texture, false);
        }
      }
      continue;
    }
    core::Effect copy = effect;
    const auto prefix = core::processing_effect_property_scope(ctx, request.layer, scope, p);
    copy.evaluate_all(ctx, request.layer,
                      prefix ? std::optional<std::string_view>(*prefix) : std::nullopt, request.time);
    if (!copy.is_enabled().base()) continue;
    copy.update(request.time);
    if (!timed && copy.is_visual_noop()) continue;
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
    const Bounds previous_bounds = bounds;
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
          kept.emplace_back(grown->texture, true);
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
    ectx.frame_history = &renderer.frame_history;
    ectx.input = *input_view;
    ectx.sampler = renderer.resources.pipelines.effect_sampler;
    ectx.logical_width = std::max(1u, core::saturating_cast<std::uint32_t>(std::ceil(std::fabs(bounds[2] - bounds[0]))));
    ectx.logical_height = std::max(1u, core::saturating_cast<std::uint32_t>(std::ceil(std::fabs(bounds[3] - bounds[1]))));
    ectx.output_width = ow;
    ectx.output_height = oh;
    ectx.sample_count = renderer.sample_count;
    ectx.time = request.time;
    ectx.layer_bounds = bounds;
    ectx.previous_bounds = previous_bounds;
    ectx.input_bounds = input_bounds;
    ectx.quad_vertices = &renderer.resources.buffers.fullscreen_quad_buffer;
    ectx.layer = request.layer;
    ectx.composition = &composition;
    ectx.global_transform = request.global_transform;
    ectx.base_version = request.base_version;
    ectx.frame_rate = fps;
    ectx.layer_position = request.layer_position;
    // n counts the effects of the same type before p in the scope.
    std::size_t same = 0;
    if (p < scope.size()) {
      for (std::size_t j = 0; j < p; ++j)
        same += scope[j]->static_data().type_name == copy.static_data().type_name;
    } else {
      same = p;
    }
    ectx.instance_key = fmt::format("{}[{}]", copy.static_data().type_name, same);
    const TextureProvider provider = create_texture_provider(
        renderer, composition, request.layer, scope, request.inputs.temporal, request.time, p, lookup);
    ectx.texture_provider = &provider;
    ectx.stats = &renderer.frame_counters;
    ++renderer.frame_counters.effect_apply_calls;
    if (auto out = pass->apply(ectx, copy)) {
      kept.emplace_back(*out, true);
      current = *out;
    }
  }
  for (std::size_t i = 0; i + 1 < kept.size(); ++i)
    if (kept[i].second && kept[i].first != current) renderer.pool.return_texture(std::move(kept[i].first));
  auto view = current.create_view();
  if (!view) return std::nullopt;
  // Pictures made while an input of the frame was missing are drawn but
  // never cached.
  if (!particle && !renderer.visual_input_unresolved && !unresolved_before)
    renderer.render_cache.texture_cache.insert_processed_texture(request.layer, hash, current, *view, bounds);
  return ProcessedLayerTexture{current, *view, hash, bounds};
}

}  // namespace quorble::render

namespace quorble::render {

namespace {

gpu::Result<LayerContentResult> transparent_fallback(Renderer& renderer, gpu::CommandEncoder& encoder,
                                                     std::uint64_t version) {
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

void report_missing_render_data(Renderer& renderer, std::uint32_t composition_id,
                                core::EntityId layer, std::uint64_t version) {
  renderer.mark_visual_input_unresolved(
      fmt::format("layer render data missing: composition={}, entity={}, version={}",
                  composition_id, layer.to_string(), version));
  // Process-wide: one warning per second at most, whichever renderer hits it.
  static core::LogThrottle throttle;
  if (!throttle.due()) return;
  spdlog::warn("LayerPass: LayerRenderData missing for ({}, {})", layer.to_string(), version);
}

// The layer's prepared data drawn into its content texture (or the texture
// cached under its content version); nothing when there is no data to draw
// or its media texture is missing.
std::optional<gpu::Result<LayerTexture>> draw_layer_content(Renderer& renderer,
                                                            const core::Composition& composition,
                                                            gpu::CommandEncoder& encoder,
                                                            const LayerContentRequest& request,
                                                            std::uint64_t version) {
  const RenderData* data = request.data;
  if (!data && request.prepare_on_demand) {
    renderer.generate_render_data_on_demand(composition, request.layer, version, request.time);
    data = renderer.layer_render_data.get({request.layer, version});
    // Layers that draw nothing get empty data on demand: none at all means
    // the layer should draw and cannot, so the frame is incomplete.
    if (!data) report_missing_render_data(renderer, composition.id, request.layer, version);
  }
  if (!data) return std::nullopt;
  // Image and video data sample their media texture; without it there is
  // nothing to draw (the loaders reported why).
  // A video frame not uploaded yet is asked of the decoders (an earlier
  // frame may stand in, reported as such).
  const gpu::BindGroup* image = request.image;
  std::optional<gpu::BindGroup> media;
  if (data->texture_key && !image) {
    if (auto cached = renderer.render_cache.get_image(*data->texture_key))
      media = cached->bind_group;
    else if (data->texture_key->starts_with("video:"))
      media = renderer.ensure_video_frame(composition.id, request.layer, *data->texture_key);
    if (!media) return std::nullopt;
    image = &*media;
  }
  LayerTexture content;
  if (auto hit = renderer.render_cache.texture_cache.get_content_texture(request.layer, version)) {
    content = {hit->texture, hit->view, hit->bounds};
  } else {
    auto drawn = renderer.render_layer_to_texture(encoder, *data, image);
    if (!drawn) return gpu::Result<LayerTexture>(tl::make_unexpected(drawn.error()));
    content = *drawn;
    // A picture drawn with a missing input is shown but not kept.
    if (!renderer.visual_input_unresolved)
      renderer.render_cache.texture_cache.insert_content_texture(request.layer, version, content.texture,
                                                                 content.view, content.bounds);
  }
  return gpu::Result<LayerTexture>(content);
}

}  // namespace

gpu::Result<LayerContentResult> render_layer_content(Renderer& renderer,
                                                     const core::Composition& composition,
                                                     gpu::CommandEncoder& encoder,
                                                     const LayerContentRequest& request,
                                                     const EffectPassLookup& lookup) {
  const std::uint64_t version =
      request.content_version
          ? *request.content_version
          : composition.compute_layer_content_version_hash_ctx(core::CompositionContext(composition, request.time),
                                                               request.layer, request.time);
  LayerTexture content;
  std::uint64_t content_hash = version;
  // A precomposition layer shows its nested composition at the mapped
  // time, drawn and kept as the frame draws it; its prepared data is only a
  // placeholder frame.
  std::optional<NodeOutput> nested;
  if (!request.data && request.prepare_on_demand) {
    auto drawn = render_precomposition_on_demand(renderer, composition, request.layer,
                                                 request.time, version, encoder);
    if (!drawn) {
      renderer.mark_visual_input_unresolved(drawn.error());
      return transparent_fallback(renderer, encoder, version);
    }
    nested = std::move(*drawn);
  }
  if (nested) {
    content = {nested->texture, nested->view, nested->bounds};
    content_hash = nested->version_hash;
  } else if (auto drawn = draw_layer_content(renderer, composition, encoder, request, version)) {
    if (!*drawn) return tl::make_unexpected((*drawn).error());
    content = **drawn;
  } else {
    return transparent_fallback(renderer, encoder, version);
  }
  if (!request.effects.empty()) {
    ApplyEffectsRequest apply;
    apply.layer = request.layer;
    apply.effects = request.effects;
    apply.base_version = content_hash;
    apply.time = request.time;
    apply.global_transform = request.global_transform;
    apply.input = content;
    apply.inputs = request.inputs;
    apply.layer_position = request.layer_position;
    if (auto processed = apply_effects(renderer, composition, encoder, apply, lookup))
      return LayerContentResult{processed->texture, processed->view, processed->effect_hash, processed->bounds};
  }
  return LayerContentResult{content.texture, content.view, content_hash, content.bounds};
}

TextureProvider create_texture_provider(Renderer& renderer, const core::Composition& composition,
                                        core::EntityId layer,
                                        std::span<const core::Effect* const> scope,
                                        const TemporalInputMap* temporal, double frame_time,
                                        std::size_t scope_position, EffectPassLookup lookup) {
  return [&renderer, &composition, layer, scope, temporal, frame_time, scope_position,
          lookup = std::move(lookup)](core::EntityId requested,
                                      double t) -> std::optional<ProvidedLayerTexture> {
    auto& textures = renderer.render_cache.texture_cache;
    if (temporal && requested != layer) {
      if (const auto it = temporal->find({requested, temporal_offset_ms(t - frame_time)}); it != temporal->end()) {
        const LayerInputEntry& entry = it->second;
        auto hit = textures.get_processed_texture(requested, entry.version);
        if (!hit) hit = textures.get_content_texture(requested, entry.version);
        if (hit) return ProvidedLayerTexture{entry.transform, entry.bounds, entry.view, hit->texture, entry.version};
      }
    }
    // An effect cannot read the very picture it is making.
    if (requested == layer && std::fabs(t - frame_time) < 0.000001) return std::nullopt;
    if (requested != layer) renderer.layer_reference_pairs.insert({layer, requested});

    std::vector<core::Effect> effects;
    if (requested == layer) {
      for (std::size_t i = 0; i < std::min(scope_position, scope.size()); ++i) effects.push_back(*scope[i]);
    } else if (auto all = composition.get_effects(requested)) {
      effects = std::move(*all);
    }
    {
      // Time effects chain their remapping, then leave the list.
      const core::CompositionContext remap_ctx(composition, t);
      const double fps = double(composition.config.frame_rate);
      std::vector<core::Effect> rest;
      for (auto& e : effects) {
        if (!time_kind(e.kind())) {
          rest.push_back(std::move(e));
          continue;
        }
        if (e.is_enabled().base()) t = e.apply_time_remap(remap_ctx, requested, t, fps);
      }
      effects = std::move(rest);
    }

    const core::CompositionContext ctx(composition, t);
    const std::uint64_t content_version = composition.compute_layer_content_version_hash_ctx(ctx, requested, t);
    const core::Mat4 transform = core::evaluate_global_transform_at(ctx, requested, t);
    const std::uint64_t input_version =
        effect_cache_input_version(composition, requested, effects, content_version, t);
    if (effects.empty()) {
      if (auto hit = textures.get_content_texture(requested, content_version))
        return ProvidedLayerTexture{transform, hit->bounds, hit->view, hit->texture, content_version};
    } else {
      bool particle = false;
      for (const auto& e : effects) particle = particle || e.kind() == core::EffectKind::Particle;
      const std::uint64_t hash = compute_effect_hash(composition, ctx, requested, effects, 0, {}, input_version,
                                                     t, EffectInputs{nullptr, temporal}, transform);
      if (!particle) {
        if (auto hit = textures.get_processed_texture(requested, hash))
          return ProvidedLayerTexture{transform, hit->bounds, hit->view, hit->texture, hash};
      }
    }

    const std::pair<core::EntityId, std::uint64_t> key{
        requested, core::saturating_cast<std::uint64_t>(std::round(t * 1000.0))};
    auto& stack = renderer.recursive_render_stack;
    if (std::find(stack.begin(), stack.end(), key) != stack.end()) {
      spdlog::warn("Infinite recursion detected for layer {} at time {}. Skipping.", requested.to_string(), t);
      return std::nullopt;
    }
    stack.push_back(key);
    struct Pop {
      std::vector<std::pair<core::EntityId, std::uint64_t>>& stack;
      ~Pop() { stack.pop_back(); }
    } pop{stack};
    renderer.generate_render_data_on_demand(composition, requested, content_version, t);
    auto encoder = renderer.context->device.create_command_encoder("Internal Recursive Render");
    if (!encoder) return std::nullopt;
    LayerContentRequest request;
    request.layer = requested;
    request.effects = effects;
    request.time = t;
    request.global_transform = transform;
    request.inputs = EffectInputs{nullptr, temporal};
    auto result = render_layer_content(renderer, composition, *encoder, request, lookup);
    auto commands = encoder->finish();
    if (!commands || !renderer.context->queue.submit(*commands)) return std::nullopt;
    if (!result || !result->view) return std::nullopt;
    return ProvidedLayerTexture{transform, result->bounds, result->view, result->texture, result->version};
  };
}

}  // namespace quorble::render
