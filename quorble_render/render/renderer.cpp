#include "render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/base/log_target.h"
#include "core/base/numeric.h"
#include "core/composition/composition.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/generate.h"
#include "core/evaluation/composition_context.h"
#include "core/property/path.h"
#include "core/project/asset_registry.h"
#include "render/cache/preview_cache/preview_cache.h"
#include "render/composition_hooks.h"
#include "render/impls/content_prepare.h"
#include "render/impls/media_prepare.h"
#include "render/prepare/instance.h"
#include "render/prepare/vertex.h"

namespace quorble::render {

namespace {

std::string message_of(const gpu::Error& e) { return e.message; }

template <class T>
std::span<const std::byte> bytes_of(std::span<const T> values) {
  return std::as_bytes(values);
}

// What a layer without content draws is its first rectangle or circle
// generator, so that generator's own size (the rectangle grown by half its
// stroke) bounds it, with the values at the layer's time; none without one.
std::optional<Bounds> generator_bounds(const core::Composition& composition, core::EntityId layer,
                                       double time) {
  const auto effects = composition.resolved_processing_effects_at(layer, time);
  if (!effects) return std::nullopt;
  std::vector<const core::Effect*> scope;
  for (const core::Effect& e : *effects) scope.push_back(&e);
  const core::CompositionContext ctx(composition, time);
  for (std::size_t i = 0; i < effects->size(); ++i) {
    const core::EffectKind kind = (*effects)[i].kind();
    if (kind != core::EffectKind::Rect && kind != core::EffectKind::Circle) continue;
    core::Effect copy = (*effects)[i];
    const auto prefix = core::processing_effect_property_scope(ctx, layer, scope, i);
    copy.evaluate_all(ctx, layer, prefix ? std::optional<std::string_view>(*prefix) : std::nullopt, time);
    if (const auto* circle = copy.get_if<core::CircleEffect>()) {
      const float r = std::fmax(std::fabs(circle->radius.base()), 0.5f);
      return Bounds{-r, -r, r, r};
    }
    const auto& rect = *copy.get_if<core::RectEffect>();
    const float e = std::fmax(rect.stroke_width.base(), 0.0f) / 2.0f;
    const float a = std::fmax(std::fabs(rect.width.base()), 1.0f) / 2.0f + e;
    const float b = std::fmax(std::fabs(rect.height.base()), 1.0f) / 2.0f + e;
    return Bounds{-a, -b, a, b};
  }
  return std::nullopt;
}

}  // namespace

tl::expected<std::unique_ptr<Renderer>, std::string> Renderer::create(
    std::shared_ptr<GpuContext> context, std::uint32_t sample_count) {
  auto resources = GpuResourceManager::create(context, sample_count);
  if (!resources) return tl::make_unexpected(message_of(resources.error()));
  static const auto renderer_log = core::target_logger("quorble_render::render::renderer");
  renderer_log->info("Initializing Renderer (v2 implementation)...");
  std::unique_ptr<Renderer> r(new Renderer());
  r->headless = context->headless();
  r->context = std::move(context);
  r->resources = std::move(*resources);
  r->sample_count = sample_count;
  r->composition_target = r->resources.composition->view;
  return r;
}

tl::expected<std::unique_ptr<Renderer>, std::string> Renderer::create(
    std::shared_ptr<GpuContext> context, const core::CompositionConfig& config) {
  return create(std::move(context), sample_count_for(config));
}

tl::expected<void, std::string> Renderer::set_sample_count(std::uint32_t count) {
  if (count == sample_count) return {};
  // Every Vulkan device offers 1 and 4 samples for rgba8unorm attachments.
  if (count != 1 && count != 4)
    return tl::make_unexpected("unsupported multisample count " + std::to_string(count));
  if (auto swapped = resources.swap_msaa_variant(sample_count, count); !swapped)
    return tl::make_unexpected(message_of(swapped.error()));
  sample_count = count;
  return {};
}

tl::expected<void, std::string> Renderer::set_composition_size(std::uint32_t width,
                                                               std::uint32_t height) {
  const std::uint32_t max_side = context->max_texture_dimension_2d();
  const std::uint32_t w = width == 0 ? 1 : std::min(width, max_side);
  const std::uint32_t h = height == 0 ? 1 : std::min(height, max_side);
  if (w != width || h != height)
    spdlog::warn("Requested composition size {}x{} exceeds GPU limit {}. Clamped to {}x{}.", width,
                 height, max_side, w, h);
  if (resources.composition && resources.composition->width == w && resources.composition->height == h)
    return {};
  if (auto made = resources.set_composition_size(w, h); !made)
    return tl::make_unexpected(message_of(made.error()));
  composition_target = resources.composition->view;
  return {};
}

std::uint32_t Renderer::sample_count_for(const core::CompositionConfig& config) {
  return config.msaa_enabled && config.msaa_sample_count != 1 ? 4u : 1u;
}

bool Renderer::update_config(const core::CompositionConfig& config) {
  const std::uint32_t count = sample_count_for(config);
  if (count == sample_count) return false;
  spdlog::info("MSAA setting changed: {} -> {}. Swapping pipeline variant (no recompile).", sample_count, count);
  if (auto swapped = set_sample_count(count); !swapped) {
    spdlog::warn("multisample switch failed: {}", swapped.error());
    return false;
  }
  clear_runtime_caches_preserve_preview_disk();
  return true;
}

void Renderer::clear_runtime_caches_preserve_preview_disk() {
  spdlog::info("Clearing renderer runtime caches while preserving preview disk cache");
  render_cache.clear_runtime_caches_preserve_preview_disk();
  frame_history.clear_all();
  visual_bounds.clear_caches();
  layer_render_data.clear();
  // Stops every decoder; failed sources are tried again.
  media.clear();
  pool.clear();
  resources.pool.clear();
  precomp_textures.clear();
  precomp_layer_sets.clear();
}

std::optional<BoundsReadback> Renderer::prepare_visual_bounds_readback(
    const core::Composition& composition, gpu::CommandEncoder& encoder) {
  return render::prepare_visual_bounds_readback(visual_bounds, composition, context->device,
                                                encoder);
}

std::optional<LayerVisualBounds> Renderer::latest_layer_visual_bounds(
    const core::Composition& composition, core::EntityId layer) const {
  return render::latest_layer_visual_bounds(visual_bounds, composition, layer);
}

bool Renderer::preview_l2_has_capacity() {
  const auto& p = render_cache.preview_cache();
  const std::uint64_t used = p.ram.used_bytes;
  const std::uint64_t with_margin =
      used > UINT64_MAX - preview_cache::kRamHeadroom ? UINT64_MAX : used + preview_cache::kRamHeadroom;
  return with_margin < p.l2_budget_bytes;
}

bool Renderer::has_preview_cached_frame(std::uint32_t frame_index, std::uint64_t frame_hash) {
  return render_cache.preview_cache().has_frame(frame_index, frame_hash);
}

void Renderer::reset_preview_disk_preload_queue() {
  render_cache.preview_cache().reset_disk_preload_queue();
}

std::uint64_t Renderer::preview_disk_preload_inflight_count() {
  return render_cache.preview_cache().pending_restores.size();
}

std::optional<std::uint32_t> Renderer::preview_disk_preload_min_inflight_frame() {
  const auto& inflight = render_cache.preview_cache().pending_restores;
  if (inflight.empty()) return std::nullopt;
  return inflight.begin()->first;  // ordered by frame index first
}

std::set<std::uint32_t> Renderer::get_preview_disk_cached_frames_matching(
    const std::map<std::uint32_t, std::uint64_t>& expected) {
  return render_cache.preview_cache().get_disk_cached_frames_matching(expected);
}

std::uint64_t Renderer::advance_background_preview_disk_write_generation() {
  return render_cache.preview_cache().advance_background_disk_write_generation();
}

void Renderer::demote_all_preview_runtime_frames_to_disk() {
  auto& p = render_cache.preview_cache();
  const auto& device = context->device;
  auto encoder = device.create_command_encoder("preview runtime cache demote");
  if (!encoder) {
    spdlog::warn("preview demote: {}", encoder.error().message);
    return;
  }
  p.stage_l1_to_pending(device, *encoder, 0, false);
  if (auto commands = encoder->finish(); commands) {
    if (auto s = context->queue.submit(*commands); !s)
      spdlog::warn("preview demote: {}", s.error().message);
  }
  p.background_writes_paused.store(false, std::memory_order_release);
  p.flush_pending_evictions(device, 0.0);
  p.flush_pending_disk_writes_for_persistence(std::chrono::seconds(1));
  p.demote_all_ram_frames_to_disk_sync();
}

void Renderer::set_vram_limit(std::uint64_t bytes) {
  render_cache.texture_cache.set_max_bytes(bytes);
  constexpr std::uint64_t kMin = 67108864;
  constexpr std::uint64_t kMax = 268435456;
  pool.max_pooled_texture_bytes = std::clamp(bytes / 8, kMin, kMax);
  pool.trim_ready_textures_for(0);
}

tl::expected<void, std::string> Renderer::begin_frame(std::uint32_t layer_count,
                                                      std::uint32_t width, std::uint32_t height,
                                                      double time) {
  pool.advance_frame();
  frame_counters = {};
  layer_reference_pairs.clear();
  unresolved_visual_inputs.clear();
  visual_input_unresolved = false;
  frame_time = time;
  projection_size = {std::max(width, 1u), std::max(height, 1u)};
  if (auto grown = ensure_slot_capacity(*context, resources.buffers, layer_count); !grown)
    return tl::make_unexpected(message_of(grown.error()));
  return {};
}

void Renderer::mark_visual_input_unresolved(const std::string& message) {
  visual_input_unresolved = true;
  if (std::find(unresolved_visual_inputs.begin(), unresolved_visual_inputs.end(), message) ==
      unresolved_visual_inputs.end())
    unresolved_visual_inputs.push_back(message);
}

void Renderer::generate_render_data_on_demand(const core::Composition& composition,
                                              core::EntityId layer, std::uint64_t content_version,
                                              double time) {
  const LayerVersion key{layer, content_version};
  if (layer_render_data.contains(key)) return;
  const float w = float(projection_size[0]);
  const float h = float(projection_size[1]);
  const auto content = composition.get_content_at(layer, time);
  const auto nothing_to_draw = [&](std::optional<Bounds> bounds = std::nullopt) {
    RenderData empty;
    empty.aabb = bounds.value_or(Bounds{-w / 2, -h / 2, w / 2, h / 2});
    empty.transform = composition.compute_global_matrix_at(layer, time);
    layer_render_data.insert(key, std::move(empty));
  };
  if (!content) return nothing_to_draw(generator_bounds(composition, layer, time));
  const CompositionHooks hooks(composition, time);
  PrepareContext ctx;
  ctx.composition = &composition;
  ctx.render_cache = &render_cache;
  ctx.geometry = &geometry_generator;
  ctx.device = &context->device;
  ctx.queue = &context->queue;
  ctx.time = time;
  ctx.render_width = projection_size[0];
  ctx.render_height = projection_size[1];
  ctx.hooks = &hooks;
  const auto projection = frame_projection(projection_size[0], projection_size[1]);
  auto data = prepare(*content, ctx, layer, projection);
  // An image not loaded yet was prepared at a stand-in size: load it the
  // way the frame does, then prepare again at its real size.
  if (data && data->texture_key && !data->texture_key->starts_with("video:") &&
      !render_cache.get_image(*data->texture_key) &&
      load_image(composition, *content, *data->texture_key))
    data = prepare(*content, ctx, layer, projection);
  if (!data) {
    switch (content->kind()) {
      case core::ContentKind::Audio:
      case core::ContentKind::Adjustment:
      case core::ContentKind::Null:
        return nothing_to_draw();
      default:
        break;
    }
    // Not the prepare pass's text: this is the renderer's own preparation
    // of a layer the frame did not prepare.
    mark_visual_input_unresolved(fmt::format("content prepare failed: composition={}, entity={}, content={}",
                                             composition.id, layer.to_string(),
                                             core::content_kind_name(content->kind())));
    return;
  }
  const std::optional<std::string> texture_key = data->texture_key;
  layer_render_data.insert(key, std::move(*data));
  if (texture_key && texture_key->starts_with("video:"))
    (void)ensure_video_frame(composition.id, layer, *texture_key);
}

std::optional<gpu::BindGroup> Renderer::ensure_video_frame(std::uint32_t composition_id,
                                                           core::EntityId layer,
                                                           std::string_view key) {
  if (!key.starts_with("video:")) return std::nullopt;
  if (auto cached = render_cache.get_image(key)) return cached->bind_group;
  auto group = media.video_frame_fallback(composition_id, layer, key);
  if (!group) {
    group = media.ensure_video_frame(composition_id, layer, key);
    if (group && render_cache.get_image(key)) return group;
    // A source that failed has been reported as such already.
    if (!group && !media.video_frame_requested(composition_id, layer, key)) return group;
  }
  // An earlier frame stands in, or nothing is shown yet: the frame is drawn
  // but neither it nor anything drawn from it is kept.
  mark_visual_input_unresolved("video frame not decoded yet: " + std::string(key));
  return group;
}

bool Renderer::load_image(const core::Composition& composition, const core::Content& content,
                          std::string_view key) {
  const auto* image = content.get_if<core::ImageContent>();
  const auto* registry = composition.asset_manager.get();
  const auto asset =
      image && registry ? resolve_media_asset(image->asset_id.base(), *registry) : std::nullopt;
  if (!asset || !asset->file_path) {
    mark_visual_input_unresolved("media not available: " + std::string(key));
    return false;
  }
  if (!media.load_versioned_image_texture(*asset)) {
    // The loader reports a source only the first time it fails; every
    // frame drawn without the image says so.
    mark_visual_input_unresolved(
        fmt::format("media.decode_failed: asset_id={}, asset_version={}, backend=image",
                    asset->id, asset->version));
    return false;
  }
  return true;
}

gpu::Result<void> Renderer::clear_composition(gpu::CommandEncoder& encoder, const gpu::Color& color,
                                                const char* label) {
  if (!composition_target) return {};
  gpu::RenderPassColorAttachment a{*composition_target};
  a.clear_value = color;
  auto pass = encoder.begin_render_pass({label, {a}});
  if (!pass) return tl::make_unexpected(pass.error());
  ++frame_counters.render_passes;
  pass->end();
  return {};
}

bool Renderer::write_region(const gpu::Buffer& buffer, std::uint64_t offset,
                            std::span<const std::byte> bytes, bool counted) {
  if (!buffer || offset > buffer.size() || bytes.size() > buffer.size() - offset) {
    ++frame_counters.skipped_draws;
    return false;
  }
  if (auto w = context->queue.write_buffer(buffer, offset, bytes); !w) {
    spdlog::warn("buffer write to \"{}\" failed: {}", buffer.label(), w.error().message);
    ++frame_counters.skipped_draws;
    return false;
  }
  if (counted) {
    ++frame_counters.buffer_write_calls;
    frame_counters.buffer_write_bytes += bytes.size();
  }
  return true;
}

gpu::Result<gpu::BindGroup> Renderer::common_bind_group(const std::string& label,
                                                        const gpu::TextureView& view) {
  gpu::BindGroupDescriptor desc{label, resources.pipelines.common_bind_group_layout, {}};
  desc.entries.push_back({.binding = 0, .texture_view = view});
  desc.entries.push_back({.binding = 1, .sampler = resources.pipelines.effect_sampler});
  desc.entries.push_back(
      {.binding = 2, .buffer = gpu::BufferBinding{resources.buffers.composite_uniform_buffer, 0, 16}});
  return context->device.create_bind_group(desc);
}

namespace {

// The texels of a (width x height) frame texture that the layer's triangles
// can touch: the box of every drawn vertex as the layer shader projects it,
// a texel of margin around it, grown to a multiple of 64 texels so a shape
// that changes size a little reuses its pooled texture. The whole frame when
// a vertex is not finite or lies behind the projection.
struct TexelRect {
  std::uint32_t x0, y0, x1, y1;
};
TexelRect drawn_texels(const RenderData& data, std::uint32_t width, std::uint32_t height) {
  const TexelRect whole{0, 0, width, height};
  float lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
  const std::size_t n = std::min(data.draws.size(), data.instances.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto [first, count] = data.draws[i];
    if (count == 0 || std::uint64_t{first} + count > data.indices.size()) continue;
    const auto& m = data.instances[i].model_matrix;  // columns; column 2 unused
    for (std::uint32_t k = first; k < first + count; ++k) {
      const std::uint32_t v = data.indices[k];
      if (v >= data.vertices.size()) return whole;
      const float px = data.vertices[v].position[0], py = data.vertices[v].position[1];
      const float qw = m[3] * px + m[7] * py + m[15];
      if (!(qw > 0.0f)) return whole;
      const float x = (m[0] * px + m[4] * py + m[12]) / qw;
      const float y = (m[1] * px + m[5] * py + m[13]) / qw;
      if (!std::isfinite(x) || !std::isfinite(y)) return whole;
      lo_x = std::min(lo_x, x);
      hi_x = std::max(hi_x, x);
      lo_y = std::min(lo_y, y);
      hi_y = std::max(hi_y, y);
    }
  }
  if (!(lo_x <= hi_x)) return {0, 0, 1, 1};  // nothing drawn
  // Normalised device x runs left to right, y bottom to top (row 0 is +1).
  const auto texel = [](float ndc, float size, bool down) {
    const float t = (down ? 1.0f - ndc : ndc + 1.0f) * 0.5f * size;
    return std::clamp(t, -1.0f, size + 1.0f);
  };
  const float fw = float(width), fh = float(height);
  const auto span = [](float a, float b, std::uint32_t size) {
    constexpr std::uint32_t kStep = 64;
    std::uint32_t from = std::uint32_t(std::clamp(std::floor(a) - 1.0f, 0.0f, float(size)));
    std::uint32_t to = std::uint32_t(std::clamp(std::ceil(b) + 1.0f, 0.0f, float(size)));
    to = std::max(to, from + 1);
    const std::uint32_t want = std::min(size, (to - from + kStep - 1) / kStep * kStep);
    to = std::min(size, from + want);
    from = to - want;
    return std::pair{from, to};
  };
  const auto [x0, x1] = span(texel(lo_x, fw, false), texel(hi_x, fw, false), width);
  const auto [y0, y1] = span(texel(hi_y, fh, true), texel(lo_y, fh, true), height);
  return {x0, y0, x1, y1};
}

}  // namespace

gpu::Result<LayerTexture> Renderer::render_layer_to_texture(gpu::CommandEncoder& encoder,
                                                            const RenderData& data,
                                                            const gpu::BindGroup* image) {
  const auto scale = [&](std::uint32_t v) {
    const double s = std::round(double(v) * preview_scale_percent / 100.0);
    return std::max(core::saturating_cast<std::uint32_t>(s), 1u);
  };
  const std::uint32_t usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding |
                              gpu::TextureUsage::RenderAttachment;
  // Only the part of the frame the layer draws on gets a texture: every
  // later pass (effects, compositing) then works on that part alone instead
  // of a mostly transparent frame.
  const std::uint32_t frame_w = scale(projection_size[0]), frame_h = scale(projection_size[1]);
  // A frame past the device's size limit is drawn whole, scaled by the pool
  // into the largest texture it can make, as before.
  const std::uint32_t limit = context->device.limits().max_texture_dimension_2d;
  const TexelRect r = frame_w > limit || frame_h > limit ? TexelRect{0, 0, frame_w, frame_h}
                                                         : drawn_texels(data, frame_w, frame_h);
  auto texture = pool.get_texture(context->device, r.x1 - r.x0, r.y1 - r.y0,
                                  gpu::TextureFormat::Rgba8Unorm, usage, 1, "Layer Content Texture");
  if (!texture) return tl::make_unexpected(texture.error());
  auto view = texture->create_view();
  if (!view) return tl::make_unexpected(view.error());
  const float w = float(projection_size[0]);
  const float h = float(projection_size[1]);
  const float to_x = w / float(frame_w), to_y = h / float(frame_h);
  LayerTexture out{*texture,
                   *view,
                   {-w / 2 + float(r.x0) * to_x, h / 2 - float(r.y1) * to_y,
                    -w / 2 + float(r.x1) * to_x, h / 2 - float(r.y0) * to_y}};
  const bool offset_viewport = !(r.x0 == 0 && r.y0 == 0 && r.x1 == frame_w && r.y1 == frame_h);

  std::optional<gpu::TextureView> msaa_view;
  gpu::Texture msaa_texture;
  if (sample_count > 1) {
    auto msaa = pool.get_texture(context->device, texture->width(), texture->height(),
                                 gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::RenderAttachment,
                                 sample_count, "Layer Content MSAA Texture");
    if (!msaa) return tl::make_unexpected(msaa.error());
    auto v = msaa->create_view();
    if (!v) return tl::make_unexpected(v.error());
    msaa_view = *v;
    msaa_texture = *msaa;
  }

  // Each layer's mesh gets buffers of its own: queue writes all land before
  // the frame's commands, so layers sharing one region would all draw the
  // last layer's mesh.
  struct Upload {
    gpu::Buffer buffer;
    bool ok = false;
  };
  auto upload = [&](std::span<const std::byte> bytes, gpu::BufferUsageFlags use,
                    const char* label) -> gpu::Result<Upload> {
    if (bytes.empty()) return Upload{};
    auto b = pool.get_buffer_with_status(context->device, bytes.size(), use | gpu::BufferUsage::CopyDst, label);
    if (!b) return tl::make_unexpected(b.error());
    if (b->second) ++frame_counters.buffers_created;
    const bool ok = write_region(b->first, 0, bytes, true);
    return Upload{b->first, ok};
  };
  auto vertices = upload(bytes_of(std::span<const Vertex>(data.vertices)), gpu::BufferUsage::Vertex, "Vertex Buffer");
  if (!vertices) return tl::make_unexpected(vertices.error());
  auto indices = upload(bytes_of(std::span<const std::uint32_t>(data.indices)), gpu::BufferUsage::Index, "Index Buffer");
  if (!indices) return tl::make_unexpected(indices.error());
  auto instances = upload(bytes_of(std::span<const InstanceRaw>(data.instances)), gpu::BufferUsage::Vertex, "Instance Buffer");
  if (!instances) return tl::make_unexpected(instances.error());

  {
    gpu::RenderPassColorAttachment a{msaa_view ? *msaa_view : *view};
    if (msaa_view) {
      a.resolve_target = *view;
      a.store_op = gpu::StoreOp::Discard;
    }
    auto pass = encoder.begin_render_pass({"Layer Content Pass", {a}});
    if (!pass) return tl::make_unexpected(pass.error());
    ++frame_counters.render_passes;
    const bool drawable = vertices->ok && indices->ok && instances->ok;
    const bool textured = data.texture_key.has_value();
    if (offset_viewport) {
      // The frame's viewport, shifted so the drawn part lands in the texture.
      (void)pass->set_viewport(-float(r.x0), -float(r.y0), float(frame_w), float(frame_h));
    }
    if (drawable && (!textured || image)) {
      const auto& pipeline = textured ? resources.pipelines.image_pipeline : resources.pipelines.render_pipeline;
      if (auto s = pass->set_pipeline(pipeline); !s) return tl::make_unexpected(s.error());
      if (textured) (void)pass->set_bind_group(0, *image);
      (void)pass->set_vertex_buffer(0, vertices->buffer);
      (void)pass->set_vertex_buffer(1, instances->buffer);
      (void)pass->set_index_buffer(indices->buffer, gpu::IndexFormat::Uint32);
      const std::size_t n = std::min(data.draws.size(), data.instances.size());
      for (std::size_t i = 0; i < n; ++i) {
        const auto [first, count] = data.draws[i];
        if (count == 0 || std::uint64_t{first} + count > data.indices.size()) {
          ++frame_counters.skipped_draws;
          continue;
        }
        (void)pass->draw_indexed(count, 1, first, 0, static_cast<std::uint32_t>(i));
        ++frame_counters.draw_calls;
      }
    }
    pass->end();
  }
  for (auto* u : {&*vertices, &*indices, &*instances})
    if (u->buffer) pool.return_buffer(u->buffer);
  // The multisampled target is scratch: pooled again once the GPU is done.
  msaa_view.reset();
  pool.return_texture(std::move(msaa_texture));
  return out;
}

tl::expected<std::array<float, 4>, std::string> Renderer::pick_pixel(float x, float y) {
  if (!resources.composition) return tl::make_unexpected(std::string("No composition texture"));
  const auto& comp = *resources.composition;
  const float w = float(comp.width);
  const float h = float(comp.height);
  // fmax/fmin: a NaN fraction counts as 0.
  const auto column = static_cast<std::uint32_t>(std::fmin(std::fmax(x * w, 0.0f), w - 1.0f));
  const auto row = static_cast<std::uint32_t>(std::fmin(std::fmax(y * h, 0.0f), h - 1.0f));
  const auto& device = context->device;
  auto buffer = device.create_buffer({"Pick Pixel Buffer", 256, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  if (!buffer) return tl::make_unexpected(buffer.error().message);
  auto encoder = device.create_command_encoder("Pick Pixel Encoder");
  if (!encoder) return tl::make_unexpected(encoder.error().message);
  if (auto c = encoder->copy_texture_to_buffer({comp.texture, 0, {column, row, 0}}, {*buffer, {0, 256, 1}}, {1, 1, 1}); !c)
    return tl::make_unexpected(c.error().message);
  auto commands = encoder->finish();
  if (!commands) return tl::make_unexpected(commands.error().message);
  if (auto s = context->queue.submit(*commands); !s) return tl::make_unexpected(s.error().message);
  std::optional<gpu::Result<void>> outcome;
  if (auto m = buffer->map_async(gpu::MapMode::Read, 0, 0, [&](gpu::Result<void> r) { outcome = std::move(r); }); !m)
    return tl::make_unexpected(std::string("Failed to map buffer for pixel picking"));
  while (!outcome) {
    if (auto p = device.poll(gpu::PollMode::Wait); !p)
      return tl::make_unexpected(std::string("Failed to map buffer for pixel picking"));
  }
  if (!*outcome) return tl::make_unexpected(std::string("Failed to map buffer for pixel picking"));
  std::array<std::uint8_t, 4> raw{};
  if (auto range = buffer->mapped_range(0, 256)) std::memcpy(raw.data(), range->data(), 4);
  buffer->unmap();
  spdlog::debug("pick_pixel format={}, raw_data={}", gpu::format_name(comp.texture.format()), bytes_list(raw));
  const float a = float(raw[3]) / 255.0f;
  if (a <= 0.00001f) return std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};
  return std::array<float, 4>{float(raw[0]) / 255.0f / a, float(raw[1]) / 255.0f / a,
                              float(raw[2]) / 255.0f / a, a};
}

tl::expected<RgbaImage, std::string> Renderer::capture_composition() {
  if (!resources.composition) return tl::make_unexpected(std::string("No composition texture"));
  const auto& comp = *resources.composition;
  return capture_texture_to_image(context->device, context->queue, comp.texture, comp.width, comp.height);
}

std::optional<tl::expected<RgbaImage, std::string>> Renderer::capture_cached_layer_content(
    core::EntityId layer, std::uint64_t version) {
  const auto entry = render_cache.texture_cache.get_content_texture(layer, version);
  if (!entry) return std::nullopt;
  return capture_texture_to_image(context->device, context->queue, entry->texture,
                                  entry->texture.width(), entry->texture.height());
}

tl::expected<void, std::string> Renderer::verify_headless_layer_raster_pipeline() {
  const auto& device = context->device;
  auto fail = [](const gpu::Error& e) { return tl::make_unexpected(e.message); };
  auto texture = device.create_texture({.label = "Headless Layer Raster Preflight Texture",
                                        .size = {4, 4, 1},
                                        .format = gpu::TextureFormat::Rgba8Unorm,
                                        .usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::RenderAttachment});
  if (!texture) return fail(texture.error());
  auto view = texture->create_view();
  if (!view) return fail(view.error());
  std::optional<gpu::TextureView> msaa_view;
  if (sample_count >= 2) {
    auto msaa = device.create_texture({.label = "Headless Layer Raster Preflight MSAA Texture",
                                       .size = {4, 4, 1},
                                       .sample_count = sample_count,
                                       .format = gpu::TextureFormat::Rgba8Unorm,
                                       .usage = gpu::TextureUsage::RenderAttachment});
    if (!msaa) return fail(msaa.error());
    auto v = msaa->create_view();
    if (!v) return fail(v.error());
    msaa_view = *v;
  }
  const std::array<Vertex, 4> vertices{Vertex{{-1, -1, 0}, {0, 1}}, Vertex{{1, -1, 0}, {1, 1}},
                                       Vertex{{1, 1, 0}, {1, 0}}, Vertex{{-1, 1, 0}, {0, 0}}};
  const std::array<std::uint32_t, 6> indices{0, 1, 2, 0, 2, 3};
  const InstanceRaw instance = InstanceRaw::solid(core::Mat4::identity(), core::Color{1, 0, 0, 1}, 1.0f);
  auto vb = device.create_buffer_init({"Headless Layer Raster Preflight Vertices", std::as_bytes(std::span(vertices)), gpu::BufferUsage::Vertex});
  if (!vb) return fail(vb.error());
  auto ib = device.create_buffer_init({"Headless Layer Raster Preflight Indices", std::as_bytes(std::span(indices)), gpu::BufferUsage::Index});
  if (!ib) return fail(ib.error());
  auto inst = device.create_buffer_init({"Headless Layer Raster Preflight Instance", std::as_bytes(std::span(&instance, 1)), gpu::BufferUsage::Vertex});
  if (!inst) return fail(inst.error());
  auto encoder = device.create_command_encoder("Headless Layer Raster Preflight Encoder");
  if (!encoder) return fail(encoder.error());
  {
    gpu::RenderPassColorAttachment a{msaa_view ? *msaa_view : *view};
    if (msaa_view) a.resolve_target = *view;
    auto pass = encoder->begin_render_pass({"Headless Layer Raster Preflight Pass", {a}});
    if (!pass) return fail(pass.error());
    if (auto s = pass->set_pipeline(resources.pipelines.render_pipeline); !s) return fail(s.error());
    (void)pass->set_vertex_buffer(0, *vb);
    (void)pass->set_vertex_buffer(1, *inst);
    (void)pass->set_index_buffer(*ib, gpu::IndexFormat::Uint32);
    if (auto d = pass->draw_indexed(6, 1); !d) return fail(d.error());
    pass->end();
  }
  auto commands = encoder->finish();
  if (!commands) return fail(commands.error());
  if (auto s = context->queue.submit(*commands); !s) return fail(s.error());
  auto image = capture_texture_to_image(device, context->queue, *texture, 4, 4);
  if (!image) return tl::make_unexpected(image.error());
  const auto p = image->pixel(2, 2);
  if (p[3] >= 250 && p[0] >= 250 && p[1] <= 1 && p[2] <= 1) {
    spdlog::debug("Headless layer raster preflight passed: pixel={}", bytes_list(p));
    return {};
  }
  return tl::make_unexpected("Headless layer raster preflight read back " + bytes_list(p) + ", expected opaque red");
}

}  // namespace quorble::render
