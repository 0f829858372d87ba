#include "render/adjustment_layer.h"

#include <cmath>
#include <map>

#include <fmt/format.h>

#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "render/uniforms.h"

namespace quorble::render {

PlaneMatrix plane_of(const core::Mat4& m) {
  return {m.at(0, 0), m.at(1, 0), m.at(3, 0), m.at(0, 1), m.at(1, 1),
          m.at(3, 1), m.at(0, 3), m.at(1, 3), m.at(3, 3)};
}

PlaneMatrix inverse_plane(const PlaneMatrix& p, float threshold) {
  for (float v : p)
    if (!std::isfinite(v)) return {};
  // Column-major: element (row r, column c) is p[c * 3 + r].
  auto e = [&](int r, int c) { return double(p[std::size_t(c * 3 + r)]); };
  const double det = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
                     e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                     e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
  if (!(std::fabs(det) > threshold)) return {};
  PlaneMatrix out{};
  auto set = [&](int r, int c, double v) { out[std::size_t(c * 3 + r)] = float(v / det); };
  set(0, 0, e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1));
  set(0, 1, e(0, 2) * e(2, 1) - e(0, 1) * e(2, 2));
  set(0, 2, e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1));
  set(1, 0, e(1, 2) * e(2, 0) - e(1, 0) * e(2, 2));
  set(1, 1, e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0));
  set(1, 2, e(0, 2) * e(1, 0) - e(0, 0) * e(1, 2));
  set(2, 0, e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
  set(2, 1, e(0, 1) * e(2, 0) - e(0, 0) * e(2, 1));
  set(2, 2, e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0));
  for (float v : out)
    if (!std::isfinite(v)) return {};
  return out;
}

bool is_active_adjustment_effect(const core::Effect& effect, double time) {
  if (!effect.is_enabled().evaluate(time)) return false;
  switch (effect.kind()) {
    case core::EffectKind::TimeRemap:
    case core::EffectKind::PosterizeTime:
    case core::EffectKind::FreezeFrame:
      return true;
    default:
      return !effect.is_visual_noop();
  }
}

namespace {

void pad_columns(const PlaneMatrix& p, std::array<float, 12>& out) {
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) out[std::size_t(c * 4 + r)] = p[std::size_t(c * 3 + r)];
    out[std::size_t(c * 4 + 3)] = 0.0f;
  }
}

}  // namespace

void blend_fullscreen_texture_with_region(Renderer& renderer, gpu::CommandEncoder& encoder,
                                          const gpu::TextureView& input, const std::string& label,
                                          float opacity, bool replace,
                                          const std::optional<PlaneMatrix>& region,
                                          const std::optional<OriginalInput>& original) {
  const auto& device = renderer.context->device;
  const auto& p = renderer.resources.pipelines;
  auto& counters = renderer.frame_counters;
  AdjustmentBlendUniforms u;
  u.opacity = opacity;
  u.region_mode = region ? 1u : 0u;
  u.logical_size = {float(renderer.projection_size[0]), float(renderer.projection_size[1])};
  pad_columns(region ? *region : PlaneMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1}, u.inverse_plane);
  const AdjustmentMatte* matte =
      original && original->matte && original->matte->mask_mode != 255 ? &*original->matte : nullptr;
  if (matte) {
    pad_columns(inverse_plane(plane_of(matte->projection * matte->transform), 1e-12f), u.mask_inverse);
    u.mask_bounds = matte->bounds;
    u.mask_mode = std::uint32_t(matte->mask_mode) + 1;
  }
  u.preserve_original = original && !original->composite_original ? 1u : 0u;
  auto buffer = device.create_buffer({"Adjustment Blend Uniforms", sizeof u,
                                      gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  if (!buffer) return;
  ++counters.buffers_created;
  if (!renderer.context->queue.write_buffer(*buffer, 0, std::as_bytes(std::span(&u, 1)))) return;
  ++counters.buffer_write_calls;
  counters.buffer_write_bytes += sizeof u;
  gpu::BindGroupDescriptor desc{label + " Blit Bind Group", p.adjustment_bind_group_layout, {}};
  desc.entries.push_back({.binding = 0, .texture_view = input});
  desc.entries.push_back({.binding = 1, .sampler = p.effect_sampler});
  desc.entries.push_back({.binding = 2, .buffer = gpu::BufferBinding{*buffer, 0, 0}});
  desc.entries.push_back({.binding = 3, .texture_view = original ? original->view : input});
  desc.entries.push_back({.binding = 4, .texture_view = matte ? matte->view : input});
  auto group = device.create_bind_group(desc);
  if (!group) return;
  ++counters.bind_groups_created;
  if (!renderer.composition_target) return;
  ++counters.render_passes;
  gpu::RenderPassColorAttachment a{*renderer.composition_target};
  a.load_op = gpu::LoadOp::Load;
  auto pass = encoder.begin_render_pass({"Adjustment Layer Blend Pass", {a}});
  if (!pass) return;
  const auto& pipeline = replace ? p.adjustment_replace_pipeline : p.adjustment_blend_pipeline;
  if (pipeline) {
    (void)pass->set_pipeline(pipeline);
    (void)pass->set_bind_group(0, *group);
    (void)pass->set_vertex_buffer(0, renderer.resources.buffers.fullscreen_quad_buffer);
    (void)pass->draw(6, 1);
    ++counters.draw_calls;
  }
  pass->end();
}

std::optional<LayerTexture> apply_adjustment_layer(Renderer& renderer,
                                                   const core::Composition& composition,
                                                   gpu::CommandEncoder& encoder,
                                                   const AdjustmentApply& request,
                                                   const EffectPassLookup& lookup) {
  std::vector<const core::Effect*> active;
  for (const auto& e : request.effects)
    if (is_active_adjustment_effect(e, request.time)) active.push_back(&e);
  if (active.empty() || !(request.opacity > 0.001f) || !renderer.composition_target || !request.source)
    return std::nullopt;
  // The snapshot takes the source's size: the composition texture, or a
  // nested composition's own target.
  const std::uint32_t width = request.source.width();
  const std::uint32_t height = request.source.height();
  const auto& device = renderer.context->device;
  auto snapshot = renderer.pool.get_texture(
      device, width, height, gpu::TextureFormat::Rgba8Unorm,
      gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment,
      1, "Adjustment Layer Snapshot");
  if (!snapshot) return std::nullopt;
  if (!encoder.copy_texture_to_texture({request.source, 0, {}}, {*snapshot, 0, {}}, {width, height, 1})) {
    renderer.pool.return_texture(std::move(*snapshot));
    return std::nullopt;
  }
  ++renderer.frame_counters.texture_copies;
  std::vector<gpu::Texture> working{*snapshot};
  const float w = float(renderer.projection_size[0]);
  const float h = float(renderer.projection_size[1]);
  const Bounds bounds{-w / 2, -h / 2, w / 2, h / 2};
  const core::CompositionContext ectx(composition, request.time);
  const TextureProvider provider =
      create_texture_provider(renderer, composition, request.layer, {}, nullptr, request.time, 0, lookup);
  std::map<std::string_view, std::size_t> seen;
  for (const core::Effect* effect : active) {
    // Evaluated at the frame time under its instance key, "Type[n]" with n
    // counting earlier active effects of the same type.
    core::Effect copy = *effect;
    const std::string_view type = copy.static_data().type_name;
    const std::string key = fmt::format("{}[{}]", type, seen[type]++);
    copy.evaluate_all(ectx, request.layer, key, request.time);
    copy.update(request.time);
    const EffectPass* pass = lookup ? lookup(type) : nullptr;
    if (!pass || !pass->apply) continue;
    auto view = working.back().create_view();
    if (!view) break;
    EffectContext ctx;
    ctx.device = &device;
    ctx.queue = &renderer.context->queue;
    ctx.encoder = &encoder;
    ctx.pool = &renderer.pool;
    ctx.frame_history = &renderer.frame_history;
    ctx.input = *view;
    ctx.sampler = renderer.resources.pipelines.effect_sampler;
    ctx.logical_width = renderer.projection_size[0];
    ctx.logical_height = renderer.projection_size[1];
    ctx.output_width = width;
    ctx.output_height = height;
    ctx.sample_count = renderer.sample_count;
    ctx.time = request.time;
    ctx.layer_bounds = bounds;
    ctx.previous_bounds = bounds;
    ctx.input_bounds = bounds;
    ctx.quad_vertices = &renderer.resources.buffers.fullscreen_quad_buffer;
    ctx.layer = request.layer;
    ctx.composition = &composition;
    ctx.instance_key = key;
    ctx.frame_rate = double(composition.config.frame_rate);
    ctx.layer_position = request.layer_position;
    ctx.motion_blur_samples = request.motion_blur_samples;
    ctx.texture_provider = &provider;
    ctx.stats = &renderer.frame_counters;
    ++renderer.frame_counters.effect_apply_calls;
    if (auto out = pass->apply(ctx, copy)) working.push_back(std::move(*out));
  }
  const auto region = inverse_plane(plane_of(core::evaluate_global_transform_at(ectx, request.layer, request.time)), 1e-8f);
  auto current_view = working.back().create_view();
  auto snapshot_view = working.front().create_view();
  if (!current_view || !snapshot_view) return std::nullopt;
  blend_fullscreen_texture_with_region(renderer, encoder, *current_view, "Adjustment Region",
                                       request.opacity, request.replace, region,
                                       OriginalInput{*snapshot_view, request.composite_original, request.matte});
  LayerTexture result{working.back(), *current_view, bounds};
  for (std::size_t i = working.size() - 1; i-- > 0;) renderer.pool.return_texture(std::move(working[i]));
  const std::uint64_t version = composition.compute_layer_texture_version_hash_ctx(ectx, request.layer, request.time);
  renderer.render_cache.texture_cache.insert_processed_texture(request.layer, version, result.texture, result.view, bounds);
  return result;
}

void composite_scoped_layers(Renderer& renderer, const core::Composition& composition,
                             gpu::CommandEncoder& encoder,
                             std::span<const LayerCompositeRecord> layers) {
  std::vector<NormalBatchEntry> batch;
  auto flush = [&] {
    if (batch.empty()) return;
    renderer.composite_normal_layers_batched(composition, encoder, batch);
    ++renderer.frame_counters.normal_batch_flushes;
    batch.clear();
  };
  for (const auto& r : layers) {
    if (!r.motion_blur && r.blend_mode == 0) {
      batch.push_back({r.layer, r.slot, r.texture, r.version, r.transform, r.bounds, r.opacity});
      continue;
    }
    flush();
    std::vector<core::MotionBlurSample> samples;
    if (r.motion_blur)
      samples = composition.sample_motion_blur_transforms(r.layer, r.motion_blur_samples, r.time, r.shutter_angle);
    renderer.composite_layer(composition, encoder, r, samples);
  }
  flush();
}

gpu::Result<void> clear_texture_view(Renderer& renderer, gpu::CommandEncoder& encoder,
                                     const gpu::TextureView& view) {
  ++renderer.frame_counters.render_passes;
  gpu::RenderPassColorAttachment a{view};
  auto pass = encoder.begin_render_pass({"Adjustment Scoped Target Clear", {a}});
  if (!pass) return tl::make_unexpected(pass.error());
  pass->end();
  return {};
}

}  // namespace quorble::render
