#pragma once

// The object through which a composition is drawn on the GPU: the shared
// context, the resource manager with the built-in pipelines and the
// composition texture, the renderer's own scratch pool, and the per-frame
// state the compositor reads (projection size, multisample count, preview
// scale, counters, unresolved inputs). Used from one thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/entity.h"
#include "core/types/enums.h"
#include "render/bridge.h"
#include "render/cache/lru_map.h"
#include "render/cache/texture_cache.h"
#include "render/capture.h"
#include "render/frame_history.h"
#include "render/frame_stats.h"
#include "render/gpu_context.h"
#include "render/gpu_resource_manager.h"
#include "render/media_textures.h"
#include "render/geometry/geometry_generator.h"
#include "render/node_output.h"
#include "render/pool.h"
#include "render/prepare/render_cache.h"
#include "render/prepare/render_data.h"
#include "render/visual_bounds.h"

namespace quorble::core {
class Composition;
class Content;
struct CompositionConfig;
struct MotionBlurSample;
}  // namespace quorble::core

namespace quorble::render {

class GraphExecutionHost;

struct FrameCounters {
  std::uint32_t render_passes = 0;
  std::uint32_t bind_groups_created = 0;
  std::uint32_t buffers_created = 0;
  std::uint32_t buffer_write_calls = 0;
  std::uint32_t texture_copies = 0;
  std::uint32_t draw_calls = 0;
  std::uint32_t effect_apply_calls = 0;
  std::uint32_t content = 0;
  std::uint32_t effect = 0;
  std::uint32_t output = 0;
  std::uint32_t normal_batch_layers = 0;
  std::uint32_t normal_batch_flushes = 0;
  std::uint32_t normal_single_layers = 0;
  std::uint64_t buffer_write_bytes = 0;
  // Draws and writes skipped because their data was not finite or did not
  // fit their buffer.
  std::uint32_t skipped_draws = 0;
};

// A layer's texture with where it lies in layer pixels (min x, min y, max x,
// max y, y up).
struct LayerTexture {
  gpu::Texture texture;
  gpu::TextureView view;
  Bounds bounds{};
};

// What the compositor needs of one layer.
struct LayerCompositeRecord {
  std::uint32_t slot = 0;
  float opacity = 1.0f;
  std::uint32_t motion_blur_samples = 0;
  float shutter_angle = 0.0f;
  bool motion_blur = false;
  std::uint8_t blend_mode = 0;  // BlendMode number
  core::Mat4 transform = core::Mat4::identity();
  Bounds bounds{};
  core::EntityId layer{};
  gpu::TextureView texture;
  std::uint64_t version = 0;
  double time = 0.0;
};

struct NormalBatchEntry {
  core::EntityId layer{};
  std::uint32_t slot = 0;
  gpu::TextureView texture;
  std::uint64_t version = 0;
  core::Mat4 transform = core::Mat4::identity();
  Bounds bounds{};
  float opacity = 1.0f;
};

// Working lists the frame pipeline takes out of the renderer each frame and
// hands back, so a warm renderer allocates nothing for them.
struct FrameScratch {
  // The composition's visible layers, top first.
  std::vector<core::EntityId> visible_order;
  // The render-graph nodes a frame needs, and those still to visit.
  std::unordered_set<core::RenderNodeId, core::RenderNodeIdHash> needed_nodes;
  std::vector<core::RenderNodeId> pending_nodes;
};

// Hands a scratch buffer back emptied, keeping whichever of the two
// allocations is larger.
template <class Buffer>
void return_scratch(Buffer& slot, Buffer&& used) {
  used.clear();
  const auto room = [](const Buffer& b) {
    if constexpr (requires { b.capacity(); }) return b.capacity();
    else return b.bucket_count();
  };
  if (room(used) >= room(slot)) slot = std::move(used);
}

// A precomposition layer's nested composition as last drawn: the picture,
// the timed version it shows, its texel size and its bounds in layer pixels.
struct PrecompTexture {
  gpu::Texture texture;
  gpu::TextureView view;
  std::uint64_t version = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bounds bounds{};
};

// A nested composition's layers as collected for the timed version
// `version`.
struct PrecompLayerSet {
  EvaluatedLayerSet layers;
  std::uint64_t version = 0;
};

class Renderer {
 public:
  static tl::expected<std::unique_ptr<Renderer>, std::string> create(
      std::shared_ptr<GpuContext> context, std::uint32_t sample_count = 1);
  // With the multisample count the composition's configuration asks for
  // (see update_config).
  static tl::expected<std::unique_ptr<Renderer>, std::string> create(
      std::shared_ptr<GpuContext> context, const core::CompositionConfig& config);

  // ---- configuration
  // 1 or a count the device offers for rgba8unorm; others are refused.
  tl::expected<void, std::string> set_sample_count(std::uint32_t count);
  // 4 samples when the configuration enables multisampling with a count
  // other than 1, else 1. True when the count changed (the pipeline variant
  // is swapped and runtime caches are cleared).
  static std::uint32_t sample_count_for(const core::CompositionConfig& config);
  bool update_config(const core::CompositionConfig& config);
  // Each side at least 1 and at most the device's limit (with a warning);
  // the composition texture is replaced only when the size changes.
  tl::expected<void, std::string> set_composition_size(std::uint32_t width, std::uint32_t height);
  // The texture cache's limit becomes `bytes`; the idle scratch-texture
  // budget an eighth of it, within 64 MiB..256 MiB.
  void set_vram_limit(std::uint64_t bytes);
  // Drops every runtime cache (layer and effect textures, images, geometry,
  // prepared render data, the preview cache's GPU and RAM tiers, idle
  // scratch objects); the preview cache's disk tier stays.
  void clear_runtime_caches_preserve_preview_disk();

  // ---- visible bounds the viewport asked to have measured
  // One read-back of the current frame's finished measurements; none when
  // the latest measured frame is not the composition's current state or
  // nothing finished.
  std::optional<BoundsReadback> prepare_visual_bounds_readback(
      const core::Composition& composition, gpu::CommandEncoder& encoder);
  // The layer's measured bounds in the composition's current frame.
  std::optional<LayerVisualBounds> latest_layer_visual_bounds(const core::Composition& composition,
                                                              core::EntityId layer) const;

  // ---- preview cache (made on first use)
  // The RAM tier keeps a 32 MiB margin, so no work starts that it would
  // evict at once.
  bool preview_l2_has_capacity();
  bool has_preview_cached_frame(std::uint32_t frame_index, std::uint64_t frame_hash);
  void reset_preview_disk_preload_queue();
  std::uint64_t preview_disk_preload_inflight_count();
  std::optional<std::uint32_t> preview_disk_preload_min_inflight_frame();
  std::set<std::uint32_t> get_preview_disk_cached_frames_matching(
      const std::map<std::uint32_t, std::uint64_t>& expected);
  // Every GPU-tier frame is read back and every RAM frame written to disk.
  void demote_all_preview_runtime_frames_to_disk();
  std::uint64_t advance_background_preview_disk_write_generation();

  // ---- frame
  // Starts a frame of `layer_count` layers: advances the pool's frame, grows
  // the per-layer buffers so every slot owns its regions, clears the
  // unresolved inputs and the counters.
  tl::expected<void, std::string> begin_frame(std::uint32_t layer_count,
                                              std::uint32_t width, std::uint32_t height,
                                              double time);
  void mark_visual_input_unresolved(const std::string& message);
  // Prepares the layer's drawing at `time` under (layer, content version)
  // in `layer_render_data` unless it is there already. A layer without
  // content gets an empty record bounded by its first rectangle or circle
  // generator, or by the frame without one; audio, adjustment and null
  // content that prepare nothing get the full-frame one; any other content that fails is
  // reported as an unresolved input and gets no record.
  // An image not loaded yet is loaded and the layer prepared again at its
  // real size; a video frame is asked of the decoders under its key.
  void generate_render_data_on_demand(const core::Composition& composition, core::EntityId layer,
                                      std::uint64_t content_version, double time);
  // The texture under a "video:" key: the uploaded frame, else the earlier
  // frame shown in its place, else the decoder polled once. Anything but
  // the exact frame is reported as an unresolved input (a failed source was
  // reported by its loader); none for other keys or no frame yet.
  std::optional<gpu::BindGroup> ensure_video_frame(std::uint32_t composition_id,
                                                   core::EntityId layer, std::string_view key);
  // Loads the image an image content shows into the image map, as the
  // frame's preparation does; false, reported as an unresolved input, when
  // it cannot be loaded.
  bool load_image(const core::Composition& composition, const core::Content& content,
                  std::string_view key);
  // Clears the composition target in one pass labelled `label`.
  gpu::Result<void> clear_composition(gpu::CommandEncoder& encoder, const gpu::Color& color,
                                      const char* label = "Clear Composition");

  // Draws a layer's prepared data into a new pooled texture of the frame's
  // size (at the preview scale); image and video data sample `image` with
  // the image pipeline. Bounds are the full frame.
  gpu::Result<LayerTexture> render_layer_to_texture(gpu::CommandEncoder& encoder,
                                                    const RenderData& data,
                                                    const gpu::BindGroup* image = nullptr);

  // ---- compositor (render/composite.cpp)
  void composite_layer(const core::Composition& composition, gpu::CommandEncoder& encoder,
                       const LayerCompositeRecord& record,
                       std::span<const core::MotionBlurSample> samples = {});
  void composite_layer_normal(const core::Composition& composition, gpu::CommandEncoder& encoder,
                              core::EntityId layer, std::uint32_t slot,
                              const gpu::TextureView& texture, const core::Mat4& transform,
                              const Bounds& bounds, float opacity);
  void composite_layer_with_blend(const core::Composition& composition,
                                  gpu::CommandEncoder& encoder, core::EntityId layer,
                                  std::uint32_t slot, const gpu::TextureView& texture,
                                  const core::Mat4& transform, std::uint8_t blend_mode,
                                  float opacity, const Bounds& bounds);
  void composite_normal_layers_batched(const core::Composition& composition,
                                       gpu::CommandEncoder& encoder,
                                       std::span<const NormalBatchEntry> entries);
  gpu::Result<LayerTexture> expand_layer_to_padded_aabb(gpu::CommandEncoder& encoder,
                                                        const LayerTexture& source,
                                                        const Bounds& target);
  // The layer's pixels kept where its track matte says: returns a full-frame
  // texture (identity transform) of the layer drawn through the matte.
  // `mode` is the measure to apply, the mask effect's `inverted` switch
  // already applied (LayerRenderInfo::mask_mode).
  gpu::Result<LayerTexture> apply_track_matte(const core::Composition& composition,
                                              gpu::CommandEncoder& encoder, core::EntityId layer,
                                              std::uint32_t slot, const LayerTexture& layer_texture,
                                              const core::Mat4& transform, core::EntityId matte,
                                              const LayerTexture& matte_texture,
                                              const core::Mat4& matte_transform,
                                              core::MaskMode mode);

  // ---- read-back (blocking; not for the per-frame path)
  // Straight RGBA of the composition pixel at (x, y) in fractions 0..1.
  tl::expected<std::array<float, 4>, std::string> pick_pixel(float x, float y);
  tl::expected<void, std::string> verify_headless_layer_raster_pipeline();
  tl::expected<RgbaImage, std::string> capture_composition();
  // The cached content texture of a layer version read back; none when the
  // cache has no such entry.
  std::optional<tl::expected<RgbaImage, std::string>> capture_cached_layer_content(
      core::EntityId layer, std::uint64_t version);

  static constexpr std::size_t kLayerRenderDataCapacity = 2048;
  using LayerVersion = std::pair<core::EntityId, std::uint64_t>;  // (layer, content version)

  // Members owning resources, in the order the renderer is described (C++
  // releases them in reverse, so every texture and decoder goes before the
  // device that made it).
  std::shared_ptr<GpuContext> context;
  GpuResourceManager resources;
  // Geometry, images and video frames, layer and effect textures, preview
  // frames.
  RenderCache render_cache = RenderCache::with_capacity(1024);
  geometry::GeometryGenerator geometry_generator;
  // Prepared drawing of each layer version.
  LruMap<LayerVersion, RenderData> layer_render_data{kLayerRenderDataCapacity};
  // (requesting layer, requested layer) pairs effects read this frame.
  std::set<std::pair<core::EntityId, core::EntityId>> layer_reference_pairs;
  // Earlier frames for temporal effects: 60 frames per key, 5 s at most.
  FrameHistoryManager frame_history{60, 5.0};
  ResourcePool pool;
  // Layers being rendered on demand (layer, time in whole ms), innermost
  // last: a request already on it would recurse forever.
  std::vector<std::pair<core::EntityId, std::uint64_t>> recursive_render_stack;
  // Image and video sources as textures in the render cache's image map,
  // with the video decoders that feed it.
  MediaTextures media{*this, render_cache};
  FrameScratch frame_scratch;
  // The images of the render graph's nodes while a frame executes; emptied
  // after it, its buckets kept for the next.
  NodeOutputMap node_outputs;
  // Milliseconds per layer: the GPU times the profiler last read back for
  // the layer's nodes plus this frame's encoding time of those nodes.
  // Emptied at the start of every top-level frame.
  std::map<core::EntityId, double> layer_gpu_times;
  // What the viewport asked to have measured, and the measurements.
  VisualBounds visual_bounds;
  std::vector<std::string> unresolved_visual_inputs;
  // Nested compositions as drawn, by (parent composition, precomposition
  // layer); a picture is shown again while its timed version holds.
  std::map<std::pair<std::uint32_t, core::EntityId>, PrecompTexture> precomp_textures;
  // Nested compositions' layer collections by (parent composition,
  // precomposition layer), reused while their timed version holds.
  std::map<std::pair<std::uint32_t, core::EntityId>, PrecompLayerSet> precomp_layer_sets;
  // Set by another thread to cancel the frame being prepared or executed
  // (read with acquire ordering).
  std::shared_ptr<std::atomic<bool>> cancel_flag;

  double frame_time = 0.0;
  std::array<std::uint32_t, 2> projection_size{1920, 1080};
  FrameCounters frame_counters;
  // What a frame render reports back with its diagnostics.
  FrameRenderStats frame_stats;
  std::uint32_t sample_count = 1;
  std::uint32_t preview_scale_percent = 100;
  // Whether frames may come from and go to the preview cache. A prepared
  // frame carries the value it found, and executing it stores that value
  // back, so a request that bypasses the cache turns it off for exactly one
  // frame.
  bool frame_carry_flag = true;
  bool headless = true;
  bool visual_input_unresolved = false;
  // A frame was prepared and not executed yet: its preparation already
  // reset the frame's unresolved inputs.
  bool frame_prepared = false;
  // Where composites land: the composition texture's view, or a scope's
  // temporary target while an adjustment layer's scope is drawn.
  std::optional<gpu::TextureView> composition_target;
  // The copy of the target's background that blend-mode layers read,
  // reused while the target's size holds.
  std::optional<std::pair<gpu::Texture, gpu::TextureView>> blend_background_copy;
  // The graph execution of the frame being executed, through which a
  // precomposition layer rendered on demand draws its nested composition;
  // null between frames.
  GraphExecutionHost* graph_host = nullptr;

 private:
  Renderer() = default;
  core::Mat4 layer_projection(const core::Composition& composition, core::EntityId layer) const;
  // Writes bytes to a region of a shared buffer; a region past the buffer's
  // end is skipped (false).
  bool write_region(const gpu::Buffer& buffer, std::uint64_t offset,
                    std::span<const std::byte> bytes, bool counted);
  std::uint32_t edge_aa() const { return sample_count > 1 ? 1u : 0u; }
  gpu::Result<std::pair<gpu::Texture, gpu::TextureView>> blend_background(std::uint32_t width,
                                                                          std::uint32_t height);
  gpu::Result<gpu::BindGroup> common_bind_group(const std::string& label,
                                                const gpu::TextureView& view);
  // One pass onto the composition target (loaded and stored) drawing the
  // quad at `offset` of `vertices`; nothing without a target.
  void draw_quad_onto_target(gpu::CommandEncoder& encoder, const std::string& label,
                             const gpu::RenderPipeline& pipeline, const gpu::BindGroup& group,
                             const gpu::Buffer& vertices, std::uint64_t offset);
};

}  // namespace quorble::render
