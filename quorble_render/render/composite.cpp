// The layer compositor: lays finished layer textures onto the composition
// target, normally (alone or batched), through the blend-mode shader, with
// motion blur, or through a track matte.
#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/base/numeric.h"
#include "core/composition/composition.h"
#include "render/renderer.h"
#include "render/uniforms.h"

namespace quorble::render {

namespace {

std::span<const std::byte> quad_bytes(const CompositeQuad& quad) { return std::as_bytes(std::span(quad)); }

std::string entity_debug(core::EntityId id) { return id.to_string(); }

Bounds full_frame(const std::array<std::uint32_t, 2>& size) {
  const float w = float(size[0]);
  const float h = float(size[1]);
  return {-w / 2, -h / 2, w / 2, h / 2};
}

// The viewport's measurement of a requested layer from a texture holding
// the layer as drawn in composition space (w x h pixels covering the whole
// frame); the execution driver takes it in place of measuring the layer's
// own output. The bounds are the frame in composition units, so the
// measured rectangle lands in composition space at any preview scale.
void measure_composited_layer(Renderer& renderer, const core::Composition& composition,
                              gpu::CommandEncoder& encoder, core::EntityId layer,
                              const gpu::TextureView& view, std::uint32_t w, std::uint32_t h) {
  VisualBounds& state = renderer.visual_bounds;
  if (!state.pending || !state.pending->matches(composition) ||
      !state.requested_layers.contains(layer))
    return;
  Measurement* measurement = state.measurement_for(renderer.context->device);
  if (!measurement) return;
  auto buffer = measurement->encode(renderer.context->device, encoder, view, w, h);
  if (!buffer) return;
  state.frame_layers.insert_or_assign(
      layer, LayerVisualBounds{full_frame(renderer.projection_size), core::Mat4::identity(),
                               *buffer, std::make_shared<PixelBoundsSlot>(), w, h, true});
}

}  // namespace

core::Mat4 Renderer::layer_projection(const core::Composition& composition,
                                      core::EntityId layer) const {
  return composition.layer_projection_matrix_at(layer, projection_size[0], projection_size[1],
                                                composition.current_time);
}

void Renderer::draw_quad_onto_target(gpu::CommandEncoder& encoder, const std::string& label,
                                     const gpu::RenderPipeline& pipeline, const gpu::BindGroup& group,
                                     const gpu::Buffer& vertices, std::uint64_t offset) {
  if (!composition_target) return;
  ++frame_counters.render_passes;
  gpu::RenderPassColorAttachment a{*composition_target};
  a.load_op = gpu::LoadOp::Load;
  auto pass = encoder.begin_render_pass({label, {a}});
  if (!pass) return;
  (void)pass->set_pipeline(pipeline);
  (void)pass->set_bind_group(0, group);
  (void)pass->set_vertex_buffer(0, vertices, offset, kQuadBytes);
  (void)pass->draw(6, 1);
  ++frame_counters.draw_calls;
  pass->end();
}

void Renderer::composite_layer(const core::Composition& composition, gpu::CommandEncoder& encoder,
                               const LayerCompositeRecord& record,
                               std::span<const core::MotionBlurSample> samples) {
  if (!(record.motion_blur && samples.size() >= 2)) {
    if (record.blend_mode != 0)
      composite_layer_with_blend(composition, encoder, record.layer, record.slot, record.texture,
                                 record.transform, record.blend_mode, record.opacity, record.bounds);
    else
      composite_layer_normal(composition, encoder, record.layer, record.slot, record.texture,
                             record.transform, record.bounds, record.opacity);
    return;
  }
  const auto& p = resources.pipelines;
  const auto& b = resources.buffers;
  if (!resources.composition || !b.layout.holds(record.slot)) {
    ++frame_counters.skipped_draws;
    return;
  }
  const auto& comp = *resources.composition;
  auto accumulation = context->device.create_texture(
      {.label = "Motion Blur Temp Texture",
       .size = {comp.width, comp.height, 1},
       .format = gpu::TextureFormat::Rgba16Float,
       .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment});
  if (!accumulation) return;
  auto accumulation_view = accumulation->create_view();
  if (!accumulation_view) return;
  auto source_group = common_bind_group("Motion Blur Source BindGroup", record.texture);
  if (!source_group) return;
  ++frame_counters.bind_groups_created;
  const core::Mat4 projection = layer_projection(composition, record.layer);
  {
    gpu::RenderPassColorAttachment a{*accumulation_view};
    auto pass = encoder.begin_render_pass({"Motion Blur Accumulation Pass", {a}});
    if (!pass) return;
    ++frame_counters.render_passes;
    (void)pass->set_pipeline(p.additive_pipeline);
    (void)pass->set_bind_group(0, *source_group);
    // Samples beyond the per-layer region would land in the next layer's.
    const std::size_t n = std::min<std::size_t>(samples.size(), SlotLayout::kMaxMotionSamples);
    for (std::size_t i = 0; i < n; ++i) {
      CompositeQuad quad = compute_composite_vertices_with_projection(
          record.bounds, samples[i].matrix, projection, record.opacity * samples[i].weight);
      if (!quad_is_finite(quad)) {
        ++frame_counters.skipped_draws;
        continue;
      }
      for (auto& v : quad) v.edge_aa_enabled = edge_aa();
      const std::uint64_t offset = b.layout.motion_sample_offset(record.slot, static_cast<std::uint32_t>(i));
      if (!write_region(b.composite_vertex_buffer, offset, quad_bytes(quad), false)) continue;
      (void)pass->set_vertex_buffer(0, b.composite_vertex_buffer, offset, kQuadBytes);
      (void)pass->draw(6, 1);
      ++frame_counters.draw_calls;
    }
    pass->end();
  }
  // The blurred layer covers more than its own texture: its visible bounds
  // are measured from the accumulation.
  measure_composited_layer(*this, composition, encoder, record.layer, *accumulation_view,
                           comp.width, comp.height);

  const Bounds frame = full_frame(projection_size);
  if (record.blend_mode != 0) {
    composite_layer_with_blend(composition, encoder, record.layer, record.slot, *accumulation_view,
                               core::Mat4::identity(), record.blend_mode, 1.0f, frame);
    return;
  }
  CompositeQuad quad = compute_composite_vertices_with_projection(
      frame, core::Mat4::identity(),
      orthographic_frame_projection(float(projection_size[0]), float(projection_size[1])), 1.0f);
  for (auto& v : quad) v.edge_aa_enabled = edge_aa();
  const std::uint64_t offset = b.layout.quad_offset(record.slot);
  if (!write_region(b.composite_vertex_buffer, offset, quad_bytes(quad), false)) return;
  auto group = common_bind_group("Premultiplied Composite BindGroup", *accumulation_view);
  if (!group) return;
  ++frame_counters.bind_groups_created;
  draw_quad_onto_target(encoder, "Composite Pass (Premultiplied)", p.premultiplied_composite_pipeline,
                        *group, b.composite_vertex_buffer, offset);
}

void Renderer::composite_layer_normal(const core::Composition& composition,
                                      gpu::CommandEncoder& encoder, core::EntityId layer,
                                      std::uint32_t slot, const gpu::TextureView& texture,
                                      const core::Mat4& transform, const Bounds& bounds,
                                      float opacity) {
  const auto& p = resources.pipelines;
  const auto& b = resources.buffers;
  if (!p.composite_pipeline) return;
  CompositeQuad quad = compute_composite_vertices_with_projection(
      bounds, transform, layer_projection(composition, layer), opacity);
  // A transform without an inverse (a zero scale) or an overflowing one
  // leaves non-finite corners: nothing is drawn and nothing reaches the GPU.
  if (!quad_is_finite(quad) || !b.layout.holds(slot)) {
    ++frame_counters.skipped_draws;
    return;
  }
  for (auto& v : quad) v.edge_aa_enabled = edge_aa();
  const std::uint64_t offset = b.layout.quad_offset(slot);
  if (!write_region(b.composite_vertex_buffer, offset, quad_bytes(quad), false)) return;
  if (!composition_target) return;
  auto group = common_bind_group(fmt::format("Layer Bind Group {}", entity_debug(layer)), texture);
  if (!group) return;
  ++frame_counters.bind_groups_created;
  draw_quad_onto_target(encoder, "Composition Composite Pass", p.composite_pipeline, *group,
                        b.composite_vertex_buffer, offset);
}

void Renderer::composite_layer_with_blend(const core::Composition& composition,
                                          gpu::CommandEncoder& encoder, core::EntityId layer,
                                          std::uint32_t slot, const gpu::TextureView& texture,
                                          const core::Mat4& transform, std::uint8_t blend_mode,
                                          float opacity, const Bounds& bounds) {
  const auto& p = resources.pipelines;
  const auto& b = resources.buffers;
  if (!p.blend_pipeline) {
    spdlog::warn("Blend pipeline not available, falling back to normal blend");
    composite_layer_normal(composition, encoder, layer, slot, texture, transform, bounds, opacity);
    return;
  }
  if (!p.blend_bind_group_layout || !resources.composition || !composition_target) return;
  CompositeQuad quad = compute_composite_vertices_with_projection(
      bounds, transform, layer_projection(composition, layer), 1.0f);
  if (!quad_is_finite(quad) || !b.layout.holds(slot)) {
    ++frame_counters.skipped_draws;
    return;
  }
  // The background is whatever the target holds now: the composition
  // texture, or an adjustment scope's temporary target. Only the pixels the
  // quad can touch are copied, padded by the filter's reach; the rest of
  // the copy is never sampled.
  const gpu::Texture target = composition_target->texture();
  const auto region = quad_pixel_region(quad, target.width(), target.height(), 2);
  if (!region) return;  // off the target: nothing would be drawn
  auto background = blend_background(target.width(), target.height());
  if (!background) return;
  const gpu::Origin3d origin{(*region)[0], (*region)[1], 0};
  if (!encoder.copy_texture_to_texture({target, 0, origin}, {background->first, 0, origin},
                                       {(*region)[2], (*region)[3], 1}))
    return;
  ++frame_counters.texture_copies;
  const BlendUniforms uniforms{blend_mode, opacity, edge_aa(), 0};
  const std::uint64_t uniform_offset = b.layout.uniform_offset(slot);
  if (!write_region(b.blend_uniform_buffer, uniform_offset, std::as_bytes(std::span(&uniforms, 1)), true))
    return;
  gpu::BindGroupDescriptor desc{"Blend BindGroup", p.blend_bind_group_layout, {}};
  desc.entries.push_back({.binding = 0, .texture_view = texture});
  desc.entries.push_back({.binding = 1, .sampler = p.effect_sampler});
  desc.entries.push_back({.binding = 2, .texture_view = background->second});
  desc.entries.push_back({.binding = 3, .buffer = gpu::BufferBinding{b.blend_uniform_buffer, uniform_offset, 16}});
  auto group = context->device.create_bind_group(desc);
  if (!group) return;
  ++frame_counters.bind_groups_created;
  const std::uint64_t offset = b.layout.quad_offset(slot);
  if (!write_region(b.composite_vertex_buffer, offset, quad_bytes(quad), false)) return;
  draw_quad_onto_target(encoder, "Blend Composite Pass", p.blend_pipeline, *group,
                        b.composite_vertex_buffer, offset);
}

gpu::Result<std::pair<gpu::Texture, gpu::TextureView>> Renderer::blend_background(
    std::uint32_t width, std::uint32_t height) {
  // One copy serves every blend-mode layer of every frame: the GPU layer
  // orders each copy after the previous draw that read it, and a fresh
  // texture per layer costs an allocation and a clear of the whole target.
  if (blend_background_copy && blend_background_copy->first.width() == width &&
      blend_background_copy->first.height() == height)
    return *blend_background_copy;
  blend_background_copy.reset();
  auto texture = context->device.create_texture(
      {.label = "Blend Temp Texture",
       .size = {width, height, 1},
       .format = gpu::TextureFormat::Rgba8Unorm,
       .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  if (!texture) return tl::make_unexpected(texture.error());
  auto view = texture->create_view();
  if (!view) return tl::make_unexpected(view.error());
  blend_background_copy.emplace(std::move(*texture), std::move(*view));
  return *blend_background_copy;
}

void Renderer::composite_normal_layers_batched(const core::Composition& composition,
                                               gpu::CommandEncoder& encoder,
                                               std::span<const NormalBatchEntry> entries) {
  const auto& p = resources.pipelines;
  if (!p.composite_pipeline || !composition_target || entries.empty()) return;
  auto buffer = pool.get_buffer_with_status(context->device, entries.size() * kQuadBytes,
                                            gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst,
                                            "Composite Batch VB");
  if (!buffer) return;
  if (buffer->second) ++frame_counters.buffers_created;
  const gpu::Buffer vb = buffer->first;
  std::vector<CompositeQuad> quads(entries.size());
  std::vector<bool> drawable(entries.size(), false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    CompositeQuad quad = compute_composite_vertices_with_projection(
        e.bounds, e.transform, layer_projection(composition, e.layer), e.opacity);
    if (!quad_is_finite(quad)) {
      ++frame_counters.skipped_draws;
      continue;  // its region stays zero and is never drawn
    }
    for (auto& v : quad) v.edge_aa_enabled = edge_aa();
    quads[i] = quad;
    drawable[i] = true;
  }
  if (!write_region(vb, 0, std::as_bytes(std::span(quads)), true)) return;
  std::vector<gpu::BindGroup> groups;
  groups.reserve(entries.size());
  for (const auto& e : entries) {
    auto group = common_bind_group(fmt::format("Layer Bind Group (Batch) {}", entity_debug(e.layer)), e.texture);
    groups.push_back(group ? *group : gpu::BindGroup{});
    ++frame_counters.bind_groups_created;
  }
  ++frame_counters.render_passes;
  {
    gpu::RenderPassColorAttachment a{*composition_target};
    a.load_op = gpu::LoadOp::Load;
    auto pass = encoder.begin_render_pass({"Composition Composite Pass (Batched)", {a}});
    if (!pass) return;
    (void)pass->set_pipeline(p.composite_pipeline);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!groups[i] || !drawable[i]) continue;
      if ((i + 1) * kQuadBytes > vb.size()) break;
      (void)pass->set_bind_group(0, groups[i]);
      (void)pass->set_vertex_buffer(0, vb, i * kQuadBytes, kQuadBytes);
      (void)pass->draw(6, 1);
      ++frame_counters.draw_calls;
    }
    pass->end();
  }
  pool.return_buffer(vb);
}

gpu::Result<LayerTexture> Renderer::expand_layer_to_padded_aabb(gpu::CommandEncoder& encoder,
                                                                const LayerTexture& source,
                                                                const Bounds& t) {
  auto texels = [&](float lo, float hi) {
    const float logical = std::fmax(1.0f, std::ceil(std::fabs(hi - lo)));
    const float scaled = core::round_half_away(logical * float(preview_scale_percent) / 100.0f);
    return std::max(core::saturating_cast<std::uint32_t>(scaled), 1u);
  };
  // The pool scales sizes beyond the device's limit down to fit.
  auto texture = pool.get_texture(context->device, texels(t[0], t[2]), texels(t[1], t[3]),
                                  gpu::TextureFormat::Rgba8Unorm,
                                  gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding |
                                      gpu::TextureUsage::RenderAttachment,
                                  1, "Padded Layer Texture");
  if (!texture) return tl::make_unexpected(texture.error());
  auto view = texture->create_view();
  if (!view) return tl::make_unexpected(view.error());
  auto group = common_bind_group("Expand Layer BindGroup", source.view);
  if (!group) return tl::make_unexpected(group.error());
  const Bounds& s = source.bounds;
  const float tw = t[2] - t[0];
  const float th = t[3] - t[1];
  auto corner = [&](float x, float y, float u, float v) {
    CompositeVertex c;
    c.clip_position = {2.0f * (x - t[0]) / tw - 1.0f, 2.0f * (y - t[1]) / th - 1.0f, 0.5f, 1.0f};
    c.uv = {u, v};
    return c;
  };
  const CompositeQuad quad{corner(s[0], s[3], 0, 0), corner(s[0], s[1], 0, 1),
                           corner(s[2], s[3], 1, 0), corner(s[2], s[3], 1, 0),
                           corner(s[0], s[1], 0, 1), corner(s[2], s[1], 1, 1)};
  gpu::RenderPassColorAttachment a{*view};
  auto pass = encoder.begin_render_pass({"Expand Layer Pass", {a}});
  if (!pass) return tl::make_unexpected(pass.error());
  if (quad_is_finite(quad) && resources.pipelines.composite_pipeline) {
    auto vb = context->device.create_buffer_init(
        {"Expand Layer Vertex Buffer", quad_bytes(quad), gpu::BufferUsage::Vertex});
    if (!vb) return tl::make_unexpected(vb.error());
    (void)pass->set_pipeline(resources.pipelines.composite_pipeline);
    (void)pass->set_bind_group(0, *group);
    (void)pass->set_vertex_buffer(0, *vb);
    (void)pass->draw(6, 1);
  }
  pass->end();
  return LayerTexture{*texture, *view, t};
}

gpu::Result<LayerTexture> Renderer::apply_track_matte(
    const core::Composition& composition, gpu::CommandEncoder& encoder, core::EntityId layer,
    std::uint32_t slot, const LayerTexture& layer_texture, const core::Mat4& transform,
    core::EntityId matte, const LayerTexture& matte_texture, const core::Mat4& matte_transform,
    core::MaskMode mode) {
  const auto& p = resources.pipelines;
  const auto& b = resources.buffers;
  const auto& device = context->device;
  // A slot past the shared buffers has no uniforms of its own: the caller
  // reports the layer and passes it through unmasked rather than drawing
  // an empty image in its place.
  if (!b.layout.holds(slot))
    return tl::make_unexpected(gpu::Error{
        gpu::ErrorKind::Validation,
        fmt::format("uniform slot {} lies past the {} slots of the mask uniform buffer", slot,
                    b.layout.slot_capacity)});
  if (!resources.composition)
    return tl::make_unexpected(gpu::Error{gpu::ErrorKind::Internal, "no composition texture"});
  const std::uint32_t w = resources.composition->width;
  const std::uint32_t h = resources.composition->height;
  const std::uint32_t usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding |
                              gpu::TextureUsage::RenderAttachment;
  auto make = [&](const std::string& label) -> gpu::Result<std::pair<gpu::Texture, gpu::TextureView>> {
    auto t = pool.get_texture(device, w, h, gpu::TextureFormat::Rgba8Unorm, usage, 1, label);
    if (!t) return tl::make_unexpected(t.error());
    auto v = t->create_view();
    if (!v) return tl::make_unexpected(v.error());
    return std::pair{*t, *v};
  };
  auto background = make("Mask Dummy BG");
  if (!background) return tl::make_unexpected(background.error());
  auto mask = make("Mask Composition Tex");
  if (!mask) return tl::make_unexpected(mask.error());
  auto output =
      make(fmt::format("LayerOutput Masked {} @ {:.3f}", entity_debug(layer), frame_time));
  if (!output) return tl::make_unexpected(output.error());

  // The two quads live in a buffer of their own: the layer's and the
  // matte's regions of the shared buffer are written again when they are
  // composited later in the frame, and the last write would win.
  CompositeQuad quads[2] = {
      compute_composite_vertices_with_projection(matte_texture.bounds, matte_transform,
                                                 layer_projection(composition, matte), 1.0f),
      compute_composite_vertices_with_projection(layer_texture.bounds, transform,
                                                 layer_projection(composition, layer), 1.0f)};
  for (auto& v : quads[0]) v.edge_aa_enabled = edge_aa();
  const bool drawable = quad_is_finite(quads[0]) && quad_is_finite(quads[1]) && b.layout.holds(slot);
  auto vb = pool.get_buffer_with_status(device, sizeof quads,
                                        gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst,
                                        "Mask Render VBuf");
  if (!vb) return tl::make_unexpected(vb.error());
  if (vb->second) ++frame_counters.buffers_created;
  const MaskBlendUniforms uniforms{0, 1.0f,
                                   static_cast<std::uint32_t>(mode),
                                   edge_aa()};
  const std::uint64_t uniform_offset = b.layout.uniform_offset(slot);
  const bool written = drawable &&
                       write_region(vb->first, 0, std::as_bytes(std::span(quads)), true) &&
                       write_region(b.mask_uniform_buffer, uniform_offset,
                                    std::as_bytes(std::span(&uniforms, 1)), true);
  {
    gpu::RenderPassColorAttachment a{background->second};
    auto pass = encoder.begin_render_pass({"Mask Dummy BG Clear", {a}});
    if (!pass) return tl::make_unexpected(pass.error());
    pass->end();
  }
  {
    gpu::RenderPassColorAttachment a{mask->second};
    auto pass = encoder.begin_render_pass({"Mask Layer Render Pass", {a}});
    if (!pass) return tl::make_unexpected(pass.error());
    ++frame_counters.render_passes;
    if (written) {
      auto group = common_bind_group("Mask Render BindGroup", matte_texture.view);
      if (!group) return tl::make_unexpected(group.error());
      ++frame_counters.bind_groups_created;
      (void)pass->set_pipeline(p.composite_pipeline);
      (void)pass->set_bind_group(0, *group);
      (void)pass->set_vertex_buffer(0, vb->first, 0, kQuadBytes);
      (void)pass->draw(6, 1);
      ++frame_counters.draw_calls;
    }
    pass->end();
  }
  {
    gpu::RenderPassColorAttachment a{output->second};
    auto pass = encoder.begin_render_pass({"TrackMatte Pass", {a}});
    if (!pass) return tl::make_unexpected(pass.error());
    ++frame_counters.render_passes;
    if (written) {
      gpu::BindGroupDescriptor desc{"Mask BindGroup", p.mask_bind_group_layout, {}};
      desc.entries.push_back({.binding = 0, .texture_view = layer_texture.view});
      desc.entries.push_back({.binding = 1, .sampler = p.effect_sampler});
      desc.entries.push_back({.binding = 2, .texture_view = background->second});
      desc.entries.push_back({.binding = 3, .texture_view = mask->second});
      desc.entries.push_back({.binding = 4, .buffer = gpu::BufferBinding{b.mask_uniform_buffer, uniform_offset, 16}});
      auto group = device.create_bind_group(desc);
      if (!group) return tl::make_unexpected(group.error());
      ++frame_counters.bind_groups_created;
      (void)pass->set_pipeline(p.mask_pipeline);
      (void)pass->set_bind_group(0, *group);
      (void)pass->set_vertex_buffer(0, vb->first, kQuadBytes, kQuadBytes);
      (void)pass->draw(6, 1);
      ++frame_counters.draw_calls;
    } else {
      ++frame_counters.skipped_draws;
    }
    pass->end();
  }
  pool.return_buffer(vb->first);
  return LayerTexture{output->first, output->second, full_frame(projection_size)};
}

}  // namespace quorble::render
