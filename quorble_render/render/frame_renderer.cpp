#include "render/frame_renderer.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/base/numeric.h"
#include "core/components/content/adjustment.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/precomposition.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"
#include "core/project/asset_registry.h"
#include "core/project/project.h"
#include "render/adjustment_layer.h"
#include "render/adjustment_scope.h"
#include "render/cache/preview_cache/preview_cache.h"
#include "render/frame_cache_reuse.h"
#include "render/composition_hooks.h"
#include "render/impls/content_prepare.h"
#include "render/impls/media_prepare.h"
#include "render/init.h"
#include "render/renderer.h"

namespace quorble::render {

namespace {

constexpr float kOpacityThreshold = 0.001f;

// An adjustment layer applies its effects to what lies below it: the whole
// composition so far, or, with a layer count N, only the N layers directly
// below, re-composited from their retained outputs into a target of their
// own while the rest is laid down unadjusted first. `below` runs front to
// back; `base` is the composition's first buffer slot. The target is the
// renderer's current one: the composition texture or a nested
// composition's own.
void draw_adjustment_layer(Renderer& renderer, const EffectPassLookup& lookup,
                           const core::Composition& composition, core::EntityId layer,
                           const LayerRenderInfo& info, std::span<const core::EntityId> below,
                           const std::map<core::EntityId, LayerRenderInfo>& infos,
                           const LayerOutputs& outputs, std::uint32_t base,
                           gpu::CommandEncoder& encoder) {
  if (!renderer.composition_target) return;
  const gpu::Texture target = renderer.composition_target->texture();
  if (!target) return;
  bool composite_original = true;
  std::uint32_t affected = 0;
  if (const auto content = composition.get_content_at(layer, info.time)) {
    if (const auto* adjustment = content->get_if<core::AdjustmentContent>()) {
      composite_original = adjustment->composite_original.base() >= 0.5f;
      affected = adjustment->affected_layer_count.base();
    }
  }
  // Its track matte, from the matte layer's output in this frame.
  std::optional<AdjustmentMatte> matte;
  if (info.matte && *info.matte != layer) {
    const auto out = outputs.find(*info.matte);
    // The graph's final node fails the frame before an adjustment without
    // its matte gets here; unmasked it would act on the whole frame.
    if (out == outputs.end()) return;
    matte = AdjustmentMatte{out->second.texture, out->second.transform, out->second.bounds,
                            info.mask_mode,
                            composition.layer_projection_matrix_at(
                                *info.matte, renderer.projection_size[0],
                                renderer.projection_size[1], out->second.time)};
  }
  const std::vector<core::MotionBlurSample> samples = composition.sample_motion_blur_transforms(
      layer, info.motion_blur_samples, info.time, info.shutter_angle);
  AdjustmentApply request;
  request.layer = layer;
  request.effects = info.effects;
  request.opacity = info.opacity;
  request.time = info.time;
  request.composite_original = composite_original;
  request.matte = matte;
  request.motion_blur_samples = samples;
  request.layer_position = info.layer_position;
  if (affected == 0) {
    request.source = target;
    request.replace = !composite_original;
    (void)apply_adjustment_layer(renderer, composition, encoder, request, lookup);
    return;
  }
  auto [outer, scoped] = split_stack_scoped_layers(below, affected, outputs, infos);
  if (scoped.empty()) return;
  for (auto* list : {&outer, &scoped})
    for (auto& record : *list) record.slot += base;
  (void)renderer.clear_composition(encoder, {0, 0, 0, 0});
  composite_scoped_layers(renderer, composition, encoder, outer);
  if (composite_original) composite_scoped_layers(renderer, composition, encoder, scoped);
  auto scope_target = renderer.pool.get_texture(
      renderer.context->device, target.width(), target.height(), gpu::TextureFormat::Rgba8Unorm,
      gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding |
          gpu::TextureUsage::RenderAttachment,
      1, "Adjustment Scoped Target");
  if (!scope_target) return;
  auto view = scope_target->create_view();
  if (!view) {
    renderer.pool.return_texture(std::move(*scope_target));
    return;
  }
  const std::optional<gpu::TextureView> previous = renderer.composition_target;
  renderer.composition_target = *view;
  (void)clear_texture_view(renderer, encoder, *view);
  composite_scoped_layers(renderer, composition, encoder, scoped);
  renderer.composition_target = previous;
  request.source = *scope_target;
  request.replace = false;
  (void)apply_adjustment_layer(renderer, composition, encoder, request, lookup);
  renderer.pool.return_texture(std::move(*scope_target));
}

}  // namespace

FrameRenderer::FrameRenderer(Renderer& renderer)
    : renderer_(renderer),
      registry_(register_effect_handlers(renderer.context->device, gpu::TextureFormat::Rgba8Unorm,
                                         renderer.sample_count)),
      lookup_(registry_.lookup()) {}

bool FrameRenderer::cancelled(const FrameRequest& request) const {
  return request.cancelled() ||
         (renderer_.cancel_flag && renderer_.cancel_flag->load(std::memory_order_acquire));
}

void FrameRenderer::open_frame_cycle() {
  // A frame prepared but never executed still sweeps what it did not use.
  close_frame_cycle();
  renderer_.media.begin_cycle();
  frame_cycle_open_ = true;
}

void FrameRenderer::close_frame_cycle() {
  if (!frame_cycle_open_) return;
  frame_cycle_open_ = false;
  renderer_.media.end_cycle();
}

tl::expected<PreparedFrame, RenderFailure> FrameRenderer::prepare(
    const CompositionLookup& project, const FrameRequest& request,
    const EvaluationSnapshot& snapshot) {
  if (auto valid = validate_snapshot(request, snapshot); !valid)
    return tl::unexpected(valid.error());
  const std::uint32_t limit = renderer_.context->max_texture_dimension_2d();
  if (request.render_width > limit || request.render_height > limit)
    return tl::unexpected(RenderFailure::make(
        RenderFailureCode::ResourceLimitExceeded, request,
        fmt::format("render size {}x{} exceeds device limit {}", request.render_width,
                    request.render_height, limit)));
  PreparedFrame prepared{snapshot.revision,       snapshot.request_time,
                         snapshot.time,           snapshot.pipeline_version,
                         snapshot.composition_id, snapshot.frame_index,
                         renderer_.frame_carry_flag};
  if (cancelled(request)) return prepared;

  renderer_.preview_scale_percent =
      request.full_resolution != 0 ? 100u : std::clamp(request.preview_scale_percent, 25u, 100u);
  if (auto sized = renderer_.set_composition_size(request.render_width, request.render_height); !sized)
    return tl::unexpected(RenderFailure::make(RenderFailureCode::ResourceLimitExceeded, request,
                                              sized.error()));
  const std::uint32_t layer_count =
      snapshot.layer_data ? std::uint32_t(snapshot.layer_data->layer_infos.size()) : 0u;
  // Advances the pool's frame and resets the frame's counters and
  // unresolved inputs.
  if (auto begun = renderer_.begin_frame(layer_count, std::max(request.logical_width, 1u),
                                         std::max(request.logical_height, 1u), request.time);
      !begun)
    return tl::unexpected(RenderFailure::make(RenderFailureCode::OutOfMemory, request,
                                              begun.error()));
  // Only once nothing here can fail: a failed prepare is never followed by
  // the execute that turns the switch back on, and would leave the preview
  // cache off for every later frame.
  if (request.bypass_preview_cache) renderer_.frame_carry_flag = false;
  if (!snapshot.layer_data) return prepared;
  renderer_.frame_prepared = true;
  if (core::Composition* composition = project(snapshot.composition_id)) {
    open_frame_cycle();
    load_composition_media(renderer_.media, project, *composition, composition->current_time);
    prepare_layers(*composition, *snapshot.layer_data);
  }
  return prepared;
}

void FrameRenderer::prepare_layers(const core::Composition& composition,
                                   const EvaluatedLayerSet& layers) {
  const auto& config = composition.config;
  const std::uint32_t w = std::max(config.width, 1u), h = std::max(config.height, 1u);
  const Mat4 projection = frame_projection(w, h);
  for (const auto& [layer, info] : layers.layer_infos) {
    PreparedLayer& slot = prepared_[{composition.id, layer}];
    // A layer whose image aged out of the image cache is prepared (and its
    // image loaded) again; otherwise it would silently stop drawing.
    const bool image_gone = slot.data && slot.data->texture_key &&
                            !renderer_.render_cache.get_image(*slot.data->texture_key);
    if (slot.prepared && slot.content_version == info.content_version && !image_gone) continue;
    slot = {};
    slot.content_version = info.content_version;
    slot.prepared = true;
    auto content = composition.get_content_at(layer, info.time);
    if (!content) continue;
    if (const auto* nested = content->get_if<core::PrecompositionContent>()) {
      slot.nested = nested->composition_id.base();
      continue;
    }
    const CompositionHooks hooks(composition, info.time);
    PrepareContext ctx;
    ctx.composition = &composition;
    ctx.render_cache = &renderer_.render_cache;
    ctx.geometry = &renderer_.geometry_generator;
    ctx.device = &renderer_.context->device;
    ctx.queue = &renderer_.context->queue;
    ctx.time = info.time;
    ctx.render_width = w;
    ctx.render_height = h;
    ctx.hooks = &hooks;
    slot.data = render::prepare(*content, ctx, layer, projection);
    if (!slot.data) {
      // A layer that should draw but cannot (a missing image file, say)
      // leaves the frame incomplete and is tried again next frame.
      if (auto message = prepare_failure_message(*content, composition.id, layer,
                                                 hooks.asset_registry())) {
        renderer_.mark_visual_input_unresolved(*message);
        slot.prepared = false;
      }
      continue;
    }
    if (!slot.data->texture_key) continue;
    if (renderer_.render_cache.get_image(*slot.data->texture_key)) continue;
    // Video frames come from the decoders; the layer pass waits for none.
    if (slot.data->texture_key->starts_with("video:")) continue;
    // The image is loaded once per source version, then the layer prepared
    // again at the image's real size.
    if (!renderer_.load_image(composition, *content, *slot.data->texture_key)) {
      slot.prepared = false;
      continue;
    }
    slot.data = render::prepare(*content, ctx, layer, projection);
  }
}

bool FrameRenderer::cancelled() const {
  return active_request_ ? cancelled(*active_request_)
                         : renderer_.cancel_flag &&
                               renderer_.cancel_flag->load(std::memory_order_acquire);
}

void FrameRenderer::prepare_nested(core::Composition& child, const EvaluatedLayerSet& layers) {
  // Joins the frame's marking cycle: the parent's decoders stay marked.
  const MediaTextures::Cycle cycle(renderer_.media);
  load_composition_media(renderer_.media, project, child, child.current_time);
  prepare_layers(child, layers);
}

void FrameRenderer::draw_adjustment_layer(const core::Composition& composition,
                                          core::EntityId layer, const LayerRenderInfo& info,
                                          std::span<const core::EntityId> below,
                                          const LayerInfos& infos, const LayerOutputs& outputs,
                                          std::uint32_t slot_base, const gpu::Color& background,
                                          gpu::CommandEncoder& encoder) {
  (void)background;  // layers are drawn onto transparency beneath adjustment layers
  render::draw_adjustment_layer(renderer_, lookup_, composition, layer, info, below, infos,
                                outputs, slot_base, encoder);
}

std::optional<LayerContentResult> FrameRenderer::layer_content(const core::Composition& composition,
                                                               core::EntityId layer, double time,
                                                               gpu::CommandEncoder& encoder) {
  const auto prepared = prepared_.find({composition.id, layer});
  const core::CompositionContext ctx(composition, time);
  const std::uint64_t version = composition.compute_layer_content_version_hash_ctx(ctx, layer, time);
  LayerContentRequest request;
  request.layer = layer;
  request.content_version = version;
  std::optional<CachedImage> cached;
  std::optional<gpu::BindGroup> frame;
  if (prepared != prepared_.end() && prepared->second.content_version != version) {
    // Another time than the frame prepared (a time effect's input): that
    // drawing is prepared on demand.
  } else if (prepared != prepared_.end() && prepared->second.data) {
    request.data = &*prepared->second.data;
    request.prepare_on_demand = false;
    if (request.data->texture_key) {
      cached = renderer_.render_cache.get_image(*request.data->texture_key);
      if (cached)
        request.image = &cached->bind_group;
      else if ((frame = renderer_.ensure_video_frame(composition.id, layer, *request.data->texture_key)))
        request.image = &*frame;
      else
        request.data = nullptr;
    }
  } else if (prepared != prepared_.end()) {
    // Prepared and found nothing to draw; a failure was reported then.
    request.prepare_on_demand = false;
  }
  // A layer the prepare pass never saw (added after the frame's layers were
  // collected) is prepared on demand.
  request.time = time;
  request.global_transform = composition.compute_global_matrix_at(layer, time);
  auto result = render_layer_content(renderer_, composition, encoder, request, lookup_);
  if (!result) {
    renderer_.mark_visual_input_unresolved(
        fmt::format("layer {} could not be drawn: {}", layer.to_string(), result.error().message));
    return std::nullopt;
  }
  return *result;
}

tl::expected<RenderOutcome, RenderFailure> FrameRenderer::execute(
    const CompositionLookup& project, const FrameRequest& request,
    const EvaluationSnapshot& snapshot, const PreparedFrame& prepared,
    gpu::CommandEncoder& encoder) {
  // Every return restores the preview-cache switch a bypassing request
  // turned off.
  struct Restore {
    FrameRenderer& self;
    bool enabled;
    ~Restore() {
      self.renderer_.frame_carry_flag = enabled;
      self.close_frame_cycle();
    }
  } restore{*this, prepared.preview_cache_was_enabled};

  if (auto valid = validate_snapshot(request, snapshot); !valid)
    return tl::unexpected(valid.error());
  if (prepared.pipeline_version != snapshot.pipeline_version ||
      prepared.revision != snapshot.revision || prepared.request_time != snapshot.request_time ||
      prepared.time != snapshot.time || prepared.frame_index != snapshot.frame_index ||
      prepared.composition_id != snapshot.composition_id)
    return tl::unexpected(RenderFailure::make(RenderFailureCode::InvalidRequest, request,
                                              "prepared frame identity does not match snapshot"));
  if (cancelled(request)) return CancelledFrame{render_diagnostics(renderer_, request, snapshot)};
  core::Composition* composition = project ? project(snapshot.composition_id) : nullptr;
  if (!composition)
    return tl::unexpected(RenderFailure::make(
        RenderFailureCode::CompositionNotFound, request,
        "composition " + std::to_string(snapshot.composition_id) + " not found"));

  const gpu::Color clear = request.transparent_background ? gpu::Color{0, 0, 0, 0}
                                                          : gpu::Color{0, 0, 0, 1};
  renderer_.frame_stats = {};
  if (!renderer_.frame_prepared) {
    renderer_.visual_input_unresolved = false;
    renderer_.unresolved_visual_inputs.clear();
  }
  renderer_.frame_prepared = false;
  VisualBounds& bounds = renderer_.visual_bounds;
  const bool measuring = bounds.pending && bounds.pending->matches(*composition);
  if (measuring) bounds.frame_layers.clear();

  // A frame the preview cache holds is copied from there instead of
  // rendered; a caller expecting that builds the snapshot without layer
  // data and spends nothing on layers. The renderer's preview cache serves
  // once the application has made it.
  preview_cache::PreviewCache* cache = renderer_.render_cache.preview_cache_if_made();
  const bool accepts = cache && preview_cache_accepts_frames(*cache);
  PreviewCacheDecision decision;
  if (cache) {
    const core::CompositionFinder find = project;
    decision = decide_preview_cache(
        request.cache_key, renderer_.frame_carry_flag, accepts, renderer_.frame_time,
        composition->config.frame_rate,
        [&](std::uint32_t index) { return cache->has_frame_index(index); },
        [&](double time) { return core::compute_frame_version_hash(find, composition->id, time); });
  }
  // Unless the viewport still waits for a layer's measurement, or the
  // measured frame had a missing input.
  const auto measure = [&] {
    const MeasuredFrame* measured = measuring ? bounds.frames.peek(*bounds.pending) : nullptr;
    return (!bounds.requested_layers.empty() && bounds.needs_frame(*composition)) ||
           (measured && !measured->inputs_resolved);
  };
  if (decision.try_cache && !measure() &&
      take_frame_from_preview_cache(renderer_, *cache, encoder, decision.index, decision.hash))
    return finish_frame(request, snapshot);

  EvaluatedLayerSet collected;
  const EvaluatedLayerSet* layers = nullptr;
  if (snapshot.layer_data && !snapshot.layer_data->layer_infos.empty()) {
    layers = &*snapshot.layer_data;
  } else {
    collected = EvaluationSnapshotBuilder::collect_layer_data(*composition);
    if (!frame_cycle_open_) {
      open_frame_cycle();
      load_composition_media(renderer_.media, project, *composition, composition->current_time);
    }
    prepare_layers(*composition, collected);
    layers = &collected;
  }

  slots_used = 0;
  node_error.reset();
  nesting.assign(1, composition->id);
  active_request_ = &request;
  GraphExecutionHost::project = project;
  const auto drawn = ExecuteGraphPass::execute_with_clear_color(
      renderer_, *this, *composition, encoder, layers->layer_infos, clear, false);
  nesting.clear();
  active_request_ = nullptr;
  auto& stats = renderer_.frame_stats;
  const FrameCounters& counters = renderer_.frame_counters;
  stats.render_pass_count = counters.render_passes;
  stats.draw_call_count = counters.draw_calls;
  stats.buffer_create_count = counters.buffers_created;
  stats.buffer_write_count = counters.buffer_write_calls;
  stats.buffer_upload_bytes = counters.buffer_write_bytes;
  stats.texture_copy_count += counters.texture_copies;

  if (!drawn) {
    if (auto failure = failure_for(drawn.error(), request)) {
      // The failing node's own words say what is wrong (a missing child,
      // a composition that contains itself).
      if (node_error) failure->detail += ": " + *node_error;
      return tl::unexpected(*failure);
    }
    return CancelledFrame{render_diagnostics(renderer_, request, snapshot)};
  }
  // Frames with a missing input (media still loading) are never reused;
  // nor are frames stored during playback or while memory is short.
  if (cache && renderer_.frame_carry_flag && accepts && !renderer_.visual_input_unresolved)
    offer_frame_to_preview_cache(renderer_, *cache, encoder, decision.index, decision.hash);
  return finish_frame(request, snapshot);
}

tl::expected<RenderOutcome, RenderFailure> FrameRenderer::finish_frame(
    const FrameRequest& request, const EvaluationSnapshot& snapshot) {
  RenderDiagnostics diagnostics = render_diagnostics(renderer_, request, snapshot);
  if (auto policy = enforce_missing_resource_policy(request, diagnostics.issues); !policy)
    return tl::unexpected(policy.error());
  RenderedFrame frame;
  frame.diagnostics = std::move(diagnostics);
  frame.revision = snapshot.revision;
  frame.request_time = snapshot.request_time;
  frame.time = snapshot.time;
  frame.pipeline_version = snapshot.pipeline_version;
  frame.composition_id = snapshot.composition_id;
  frame.frame_index = snapshot.frame_index;
  frame.logical_width = request.logical_width;
  frame.logical_height = request.logical_height;
  frame.render_width = request.render_width;
  frame.render_height = request.render_height;
  return frame;
}

}  // namespace quorble::render
