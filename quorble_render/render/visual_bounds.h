#pragma once

// What each layer visibly covers, for the viewport's selection outlines,
// clicks and drags: a soft glow, a shadow or a mostly transparent image
// leaves much of its texture empty. Each layer texture is reduced on the
// GPU by two compute passes to one 20-byte record (the peak alpha, then the
// extent of the pixels holding at least 1 % of it), and only these records
// are read back. Results are kept per frame identity and per unchanged
// layer texture, so nothing is measured twice. Display metadata only: no
// texture or allocation changes.

#include <tl/expected.hpp>

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/entity.h"
#include "render/cache/lru_map.h"
#include "render/gpu/gpu.h"
#include "render/prepare/render_data.h"

namespace quorble::core {
class Composition;
}  // namespace quorble::core

namespace quorble::render {

// The identity of a measured frame; the time by its bit pattern.
struct FrameKey {
  std::uint32_t composition_id = 0;
  std::uint64_t revision = 0;
  std::uint64_t version = 0;
  std::uint64_t graph_revision = 0;
  std::uint64_t time_bits = 0;
  std::uint32_t composition_width = 0, composition_height = 0;
  std::uint32_t render_width = 0, render_height = 0;
  auto operator<=>(const FrameKey&) const = default;

  // The composition's id, version counter, graph revision and current time
  // are the key's (the revision and the sizes are not compared).
  bool matches(const core::Composition& composition) const;
};

// A layer texture the texture cache keeps.
struct ImageKey {
  core::EntityId entity{};
  std::uint64_t version_hash = 0;
  std::uint32_t width = 0, height = 0;
  std::uint32_t composition_id = 0;
  auto operator<=>(const ImageKey&) const = default;
};

// Pixel rectangle (min x, min y, max x, max y) in texels, maxima exclusive,
// row 0 the texture's first row.
using PixelBounds = std::array<std::uint32_t, 4>;

// Set once by a readback, then only read; shared by every copy of a
// measurement, so one readback serves them all.
class PixelBoundsSlot {
 public:
  // Nothing until resolved; then the bounds, or an empty optional when the
  // texture held no measurable pixel.
  std::optional<std::optional<PixelBounds>> get() const;
  // The first value stays.
  void set(std::optional<PixelBounds> value);

 private:
  mutable std::mutex mutex_;
  std::optional<std::optional<PixelBounds>> value_;
};

struct MeasuredImage {
  gpu::Buffer buffer;
  std::shared_ptr<PixelBoundsSlot> pixel_bounds;
};

struct LayerVisualBounds {
  // The rectangle the measured texture covers, in the space of
  // `transform` (y up).
  Bounds bounds{};
  core::Mat4 transform = core::Mat4::identity();
  gpu::Buffer buffer;
  std::shared_ptr<PixelBoundsSlot> pixel_bounds;
  std::uint32_t texture_width = 0, texture_height = 0;
  // The texture is the layer already drawn in composition space.
  bool composition_space = false;

  // The measured pixels as four composition-space corners (origin at the
  // frame's centre, y up), a 3-D layer through its camera projection for a
  // frame of width x height; nothing while unresolved, for no pixels,
  // non-finite corners or a degenerate quad.
  std::optional<std::array<std::array<float, 2>, 4>> composition_quad(
      const core::Composition& composition, core::EntityId layer, std::uint32_t width,
      std::uint32_t height) const;
};

struct MeasuredFrame {
  // Absent: the layer had no output to measure in that frame.
  std::map<core::EntityId, std::optional<LayerVisualBounds>> layers;
  // No visual input of the frame was reported unresolved.
  bool inputs_resolved = true;
};

using LayerBoundsMap = std::map<core::EntityId, std::optional<LayerVisualBounds>>;

// The reduction pipelines, built once per renderer.
class Measurement {
 public:
  static tl::expected<Measurement, std::string> create(const gpu::Device& device);
  // Records the measurement of a texture of width x height and returns the
  // new 20-byte record buffer ("Selection pixel bounds").
  gpu::Result<gpu::Buffer> encode(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                  const gpu::TextureView& source, std::uint32_t width,
                                  std::uint32_t height) const;

 private:
  gpu::BindGroupLayout layout_;
  gpu::ComputePipeline peak_;
  gpu::ComputePipeline extent_;
};

// Records of several measurements copied into one mappable buffer, 20
// bytes each in slot order.
struct BoundsReadback {
  std::vector<std::shared_ptr<PixelBoundsSlot>> slots;
  gpu::Buffer buffer;

  // Waits for the GPU (10 s at most, then 1 s for the mapping) and fills the
  // slots; an error text leaves them unresolved for a later frame.
  tl::expected<void, std::string> resolve(const gpu::Device& device) &&;
};

// The pixel bounds a 20-byte record says: nothing for a peak of 0 or an
// empty extent.
std::optional<PixelBounds> decode_bounds_record(std::span<const std::byte, 20> record);

// Maps over 8192 layers drop the layers not requested.
inline constexpr std::size_t kFrameLayerLimit = 8192;
void trim_frame(LayerBoundsMap& layers, const std::set<core::EntityId>& requested);

struct VisualBounds {
  std::optional<FrameKey> pending;
  std::set<core::EntityId> requested_layers;
  LruMap<FrameKey, MeasuredFrame> frames{512};
  LruMap<ImageKey, std::shared_ptr<MeasuredImage>> images{1024};
  std::map<core::EntityId, LayerVisualBounds> frame_layers;
  std::optional<Measurement> measurement;

  // The measurement pipelines, made on first use; null (with a warning)
  // when the device cannot make them.
  Measurement* measurement_for(const gpu::Device& device);
  // Whether the pending frame of this composition still lacks a requested
  // layer's measurement (so it must be rendered, not copied from a cache).
  bool needs_frame(const core::Composition& composition) const;
  // Empties the caches; the request and the pipelines stay.
  void clear_caches();
};

// One copy into a new readback buffer ("Layer bounds readback") for every
// measurement of the pending frame still unresolved; nothing when there is
// none.
std::optional<BoundsReadback> prepare_visual_bounds_readback(VisualBounds& state,
                                                             const core::Composition& composition,
                                                             const gpu::Device& device,
                                                             gpu::CommandEncoder& encoder);

// A copy of the layer's latest measurement in the pending frame of this
// composition.
std::optional<LayerVisualBounds> latest_layer_visual_bounds(const VisualBounds& state,
                                                            const core::Composition& composition,
                                                            core::EntityId layer);

}  // namespace quorble::render
